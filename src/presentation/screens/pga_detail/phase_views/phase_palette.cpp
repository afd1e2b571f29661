/*
 * Resolves colour roles to theme colours, either from the enum or from the role name that a block
 * carries; the name lookup ends in the enum switch, so both ways give the same colour.
 */
#include "presentation/screens/pga_detail/phase_views/phase_palette.h"

#include "core/theme/app_colors.h"

#include <QHash>

namespace quorvalis {

QColor phaseColor(PhaseColor role)
{
    switch (role) {
    case PhaseColor::good:
        return AppColors::positive;
    case PhaseColor::bad:
        return AppColors::negative;
    case PhaseColor::accent:
        return AppColors::accent;
    case PhaseColor::primary:
        return AppColors::textPrimary;
    case PhaseColor::body:
        return AppColors::textBody;
    case PhaseColor::muted:
        return AppColors::textMuted;
    case PhaseColor::outline:
        return AppColors::outline;
    case PhaseColor::hairline:
        return AppColors::hairline;
    case PhaseColor::cardFill:
        return AppColors::card;
    case PhaseColor::deepBackground:
        return AppColors::background;
    case PhaseColor::inkOnAccent:
        return AppColors::onAccent;
    }
    // Reached only by a value outside the listed roles.
    return AppColors::textPrimary;
}

QColor phaseColorNamed(const QString &role)
{
    // Built once, on the first call. The loop needs roles numbered from 0 without gaps and
    // inkOnAccent last; a role added after it would not be found by name.
    static const QHash<QString, PhaseColor> roles = [] {
        QHash<QString, PhaseColor> byName;
        for (int i = 0; i <= int(PhaseColor::inkOnAccent); ++i)
            byName.insert(phaseColorName(PhaseColor(i)), PhaseColor(i));
        return byName;
    }();
    // An unknown or empty name falls back to primary.
    return phaseColor(roles.value(role, PhaseColor::primary));
}

} // namespace quorvalis
