#include "presentation/screens/pga_detail/phase_views/mid/mid_phases_view.h"

namespace quorvalis {

PhaseViewSpec MidPhasesView::build(const PGADetailsModel &document)
{
    return PhaseFrame::build<MidPhaseStats>(
        document, QStringLiteral("mid"), &MidPhasesView::_laning, &MidPhasesView::_mid, &MidPhasesView::_late);
}

PhasePanel MidPhasesView::_laning(const MidPhaseStats &)
{
    return PhaseFrame::shell(QString::fromUtf8(PhaseFrame::kLaningKicker), QString::fromUtf8("Laning · 1v1 duel"), {});
}

PhasePanel MidPhasesView::_mid(const MidPhaseStats &)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kMidKicker), QString::fromUtf8("Mid game · Tempo & damage"), {});
}

PhasePanel MidPhasesView::_late(const MidPhaseStats &, qint64)
{
    return PhaseFrame::shell(
        QString::fromUtf8(PhaseFrame::kLateKicker), QString::fromUtf8("Late game · Primary damage dealer"), {});
}

} // namespace quorvalis
