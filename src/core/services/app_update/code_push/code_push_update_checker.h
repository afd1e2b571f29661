#pragma once

// The thin wrapper the update service talks to: it maps the platform's
// answers to version labels and a success flag. Every operation catches its
// own failures, writes one debug line and gives a neutral answer.

#include "core/services/app_update/code_push/code_push_platform.h"

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class Clock;

class CodePushUpdateChecker
{
public:
    static constexpr auto kUpdaterName = "Quorvalis Patches";

    struct Hooks
    {
        // The current track name ("stable" or "staging").
        std::function<QString()> track;
        // Relaunches into the staged patch; does not return when it works.
        std::function<QCoro::Task<>()> relaunch;
    };

    // `platform` may be null (no code-push in this build): every call is
    // then neutral. The platform outlives the checker.
    CodePushUpdateChecker(CodePushPlatform *platform, Hooks hooks, Clock &clock);

    bool isActive() const;
    QString displayName() const;
    // The patch this process booted with; CodePushReadError when unreadable.
    std::optional<int> bootedPatch() const;
    // The label of a newer patch, or none.
    QCoro::Task<std::optional<QString>> checkForUpdate(QString currentVersion);
    QCoro::Task<bool> downloadPatch(std::function<void(int)> progress);
    QCoro::Task<std::optional<QString>> readStagedVersion(QString currentVersion);
    QCoro::Task<> restart();

    // The track inside the first pair of parentheses of `displayName`.
    static QString trackOfDisplayName(const QString &displayName);

private:
    QString track() const;

    CodePushPlatform *m_platform;
    Hooks m_hooks;
    Clock &m_clock;
    mutable std::optional<bool> m_active;
};

} // namespace quorvalis
