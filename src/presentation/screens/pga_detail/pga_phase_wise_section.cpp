/*
 * Supplies the fixed heading and a one-line summary for each of five role keys. The comparison is
 * exact, so a key must already be normalised, as PgaPhaseWiseModel does before it asks; another
 * spelling gets an empty string.
 */
#include "presentation/screens/pga_detail/pga_phase_wise_section.h"

namespace quorvalis {

QString PgaPhaseWiseSection::title()
{
    return QStringLiteral("Phase-wise stats");
}

QString PgaPhaseWiseSection::_phaseSubtitle(const QString &roleKey)
{
    if (roleKey == u"carry")
        return QStringLiteral("Carry layout \u00B7 farm, fights, late-game closer");
    if (roleKey == u"mid")
        return QStringLiteral("Mid layout \u00B7 1v1 duel, tempo pivot, damage dealer");
    if (roleKey == u"offlane")
        return QStringLiteral("Offlane layout \u00B7 contest the carry, frontline & CC");
    if (roleKey == u"soft_support")
        return QStringLiteral("Soft support \u00B7 tempo, rotations & vision");
    if (roleKey == u"hard_support")
        return QStringLiteral("Hard support \u00B7 protection, healing & vision backbone");
    return QString();
}

} // namespace quorvalis
