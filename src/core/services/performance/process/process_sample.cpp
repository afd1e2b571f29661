/*
 * Recognises the coach by a case-insensitive substring match on the process name.
 */
#include "core/services/performance/process/process_sample.h"

namespace quorvalis {

bool ProcessSnapshot::isCoachName(const QString &name)
{
    return name.toLower().contains(QStringLiteral("quorvalis coach"));
}

} // namespace quorvalis
