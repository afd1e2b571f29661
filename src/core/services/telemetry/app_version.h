#pragma once

#include <QString>

namespace quorvalis {

// The version, "+" and the build number, or the version alone when the
// build number is empty. Used for reports, the release name and analytics.
inline QString formatAppVersion(const QString &version, const QString &buildNumber)
{
    return buildNumber.isEmpty() ? version : version + u'+' + buildNumber;
}

} // namespace quorvalis
