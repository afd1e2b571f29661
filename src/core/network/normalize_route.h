#pragma once

#include <QString>

namespace quorvalis {

// The statistics key of a route: query and fragment cut, and each path
// segment of digits only, or of 20 or more hexadecimal digits and hyphens,
// replaced by ":id" ("/player/123?x=1" gives "/player/:id"). Never fails.
QString normalizeRoute(const QString &path);

} // namespace quorvalis
