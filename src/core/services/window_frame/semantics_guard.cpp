/*
 * Decides from the environment whether semantics are excluded; an unset variable means yes.
 */
#include "core/services/window_frame/semantics_guard.h"

#include <QtGlobal>

namespace quorvalis {

bool shouldExcludeSemantics(const std::optional<QString> &environmentValue)
{
    return !environmentValue || environmentValue->trimmed() != QLatin1String("1");
}

bool semanticsExcludedForThisProcess()
{
    // A function-local static, so changing the variable after the first call has no effect.
    static const bool excluded = [] {
        if (!qEnvironmentVariableIsSet("QUORVALIS_SEMANTICS"))
            return shouldExcludeSemantics(std::nullopt);
        return shouldExcludeSemantics(qEnvironmentVariable("QUORVALIS_SEMANTICS"));
    }();
    return excluded;
}

} // namespace quorvalis
