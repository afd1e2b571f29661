#pragma once

// The scorecard's last section: the phase breakdown laid out for the role
// the player played. It only picks the role and its heading; the role's
// phase view draws the phases.

#include <QString>

namespace quorvalis {

class PgaPhaseWiseSection
{
public:
    PgaPhaseWiseSection() = delete;

    static QString title();
    // The layout's one-line summary for a normalised role key; empty for
    // another key.
    static QString _phaseSubtitle(const QString &roleKey);
};

} // namespace quorvalis
