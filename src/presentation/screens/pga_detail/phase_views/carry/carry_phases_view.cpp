#include "presentation/screens/pga_detail/phase_views/carry/carry_phases_view.h"

namespace quorvalis {

PhaseViewSpec CarryPhasesView::build(const PGADetailsModel &document)
{
    return PhaseFrame::build<CarryPhaseStats>(
        document, QStringLiteral("carry"), &CarryPhasesView::_laning, &CarryPhasesView::_mid, &CarryPhasesView::_late);
}

PhasePanel CarryPhasesView::_laning(const CarryPhaseStats &)
{
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker), QString::fromUtf8("Laning"), {});
}

PhasePanel CarryPhasesView::_mid(const CarryPhaseStats &)
{
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kMidKicker), QString::fromUtf8("Mid game"), {});
}

PhasePanel CarryPhasesView::_late(const CarryPhaseStats &, qint64)
{
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLateKicker), QString::fromUtf8("Late game"), {});
}

} // namespace quorvalis
