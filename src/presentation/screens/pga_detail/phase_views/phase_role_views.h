#pragma once

// The role view a document's position chooses (normalizeRole), built.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

namespace quorvalis::PhaseRoleViews {

PhaseViewSpec build(const PGADetailsModel &document);

} // namespace quorvalis::PhaseRoleViews
