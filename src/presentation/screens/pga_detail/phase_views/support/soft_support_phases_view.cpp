#include "presentation/screens/pga_detail/phase_views/support/soft_support_phases_view.h"

namespace quorvalis {

PhaseViewSpec SoftSupportPhasesView::build(const PGADetailsModel &document)
{
    return PhaseFrame::build<SoftSupportPhaseStats>(document, QStringLiteral("soft_support"),
        &SoftSupportPhasesView::_laning, &SoftSupportPhasesView::_mid, &SoftSupportPhasesView::_late);
}

PhasePanel SoftSupportPhasesView::_laning(const SoftSupportPhaseStats &)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLaningKicker), QString::fromUtf8("Laning · Setup & pressure"), {});
}

PhasePanel SoftSupportPhasesView::_mid(const SoftSupportPhaseStats &)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kMidKicker), QString::fromUtf8("Mid game · Tempo & impact"), {});
}

PhasePanel SoftSupportPhasesView::_late(const SoftSupportPhaseStats &, qint64)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLateKicker), QString::fromUtf8("Late game · Closing presence"), {});
}

} // namespace quorvalis
