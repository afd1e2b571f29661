/*
 * Rethrows the stored exception to learn its type; the pointer must not be null, as
 * std::rethrow_exception requires.
 */
#include "core/errors/exception_text.h"

namespace quorvalis {

QString exceptionText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace quorvalis
