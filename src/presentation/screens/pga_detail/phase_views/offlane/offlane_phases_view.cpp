#include "presentation/screens/pga_detail/phase_views/offlane/offlane_phases_view.h"

namespace quorvalis {

PhaseViewSpec OfflanePhasesView::build(const PGADetailsModel &document)
{
    return PhaseFrame::build<OfflanePhaseStats>(document, QStringLiteral("offlane"), &OfflanePhasesView::_laning,
        &OfflanePhasesView::_mid, &OfflanePhasesView::_late);
}

PhasePanel OfflanePhasesView::_laning(const OfflanePhaseStats &)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLaningKicker), QString::fromUtf8("Laning · Contest the carry"), {});
}

PhasePanel OfflanePhasesView::_mid(const OfflanePhaseStats &)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kMidKicker), QString::fromUtf8("Mid game · Frontline & control"), {});
}

PhasePanel OfflanePhasesView::_late(const OfflanePhaseStats &, qint64)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLateKicker), QString::fromUtf8("Late game · Frontline anchor"), {});
}

} // namespace quorvalis
