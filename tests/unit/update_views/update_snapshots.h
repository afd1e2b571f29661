#pragma once

// Full-updater states for the update views' tests: a forced offer of 1.5.0
// over an installed 1.2.0, in a given state.

#include "presentation/widgets/update/update_view_rules.h"

namespace quorvalis::test {

inline constexpr qint64 kMiB = 1024 * 1024;

inline update_views::BinarySnapshot offer(update_views::BinaryState state, bool forced = true)
{
    update_views::BinarySnapshot s;
    s.state = state;
    s.hasArtifact = true;
    s.offerVersion = QStringLiteral("1.5.0");
    s.installedVersion = QStringLiteral("1.2.0");
    s.isForced = forced;
    return s;
}

inline update_views::BinarySnapshot downloading(qint64 received, qint64 total, double progress, bool forced = true)
{
    update_views::BinarySnapshot s = offer(update_views::BinaryState::downloading, forced);
    s.receivedBytes = received;
    s.totalBytes = total;
    s.progress = progress;
    return s;
}

// An install asked for and waiting for a safe moment.
inline update_views::BinarySnapshot blocked(const QString &reason, bool forced = true)
{
    update_views::BinarySnapshot s = offer(update_views::BinaryState::ready, forced);
    s.applyRequested = true;
    s.blockedReason = reason;
    return s;
}

} // namespace quorvalis::test
