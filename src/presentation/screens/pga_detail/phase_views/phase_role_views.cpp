/*
 * Normalises the document's position text to a role key, compares it with four role names in turn
 * and returns the spec built by the matching role view.
 */
#include "presentation/screens/pga_detail/phase_views/phase_role_views.h"

#include "presentation/screens/pga_detail/phase_views/carry/carry_phases_view.h"
#include "presentation/screens/pga_detail/phase_views/mid/mid_phases_view.h"
#include "presentation/screens/pga_detail/phase_views/offlane/offlane_phases_view.h"
#include "presentation/screens/pga_detail/phase_views/support/hard_support_phases_view.h"
#include "presentation/screens/pga_detail/phase_views/support/soft_support_phases_view.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

namespace quorvalis::PhaseRoleViews {

// The chosen view does all the building and its result is returned untouched.
PhaseViewSpec build(const PGADetailsModel &document)
{
    // The same choice as the section's heading makes.
    const QString role = PgaV3Format::normalizeRole(document.hero_specific_info.position);
    if (role == u"mid")
        return MidPhasesView::build(document);
    if (role == u"offlane")
        return OfflanePhasesView::build(document);
    if (role == u"soft_support")
        return SoftSupportPhasesView::build(document);
    if (role == u"hard_support")
        return HardSupportPhasesView::build(document);
    // Carry is the fallback as well as a role: any key other than the four above ends up here.
    return CarryPhasesView::build(document);
}

} // namespace quorvalis::PhaseRoleViews
