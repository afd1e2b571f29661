/*
 * Joins the application's version and the compiled-in build number into one version text.
 */
#include "startup/startup_parts.h"

#include "core/services/telemetry/app_version.h"

#include <QCoreApplication>

namespace quorvalis {

QString appVersionWithBuild()
{
    return formatAppVersion(QCoreApplication::applicationVersion(), QString::fromLatin1(QUORVALIS_BUILD_NUMBER));
}

} // namespace quorvalis
