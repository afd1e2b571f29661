#include "presentation/screens/pga_detail/phase_views/support/hard_support_phases_view.h"

namespace quorvalis {

PhaseViewSpec HardSupportPhasesView::build(const PGADetailsModel &document)
{
    return PhaseFrame::build<HardSupportPhaseStats>(document, QStringLiteral("hard_support"),
        &HardSupportPhasesView::_laning, &HardSupportPhasesView::_mid, &HardSupportPhasesView::_late);
}

PhasePanel HardSupportPhasesView::_laning(const HardSupportPhaseStats &)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLaningKicker), QString::fromUtf8("Laning · Protect & deny"), {});
}

PhasePanel HardSupportPhasesView::_mid(const HardSupportPhaseStats &)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kMidKicker), QString::fromUtf8("Mid game · Teamfight backbone"), {});
}

PhasePanel HardSupportPhasesView::_late(const HardSupportPhaseStats &, qint64)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLateKicker), QString::fromUtf8("Late game · Keep cores alive"), {});
}

} // namespace quorvalis
