/*
 * Builds the exception's one-line text from its parts, which stay available as fields.
 */
#include "core/services/storage/storage_lock_exception.h"

namespace quorvalis {

namespace {

std::string describe(const QString &box, int attempts, std::optional<int> osError)
{
    // Without an OS code the text ends in errno=null.
    const QString code = osError ? QString::number(*osError) : QStringLiteral("null");
    return QStringLiteral("StorageLockException(box=%1, attempts=%2, errno=%3)")
        .arg(box)
        .arg(attempts)
        .arg(code)
        .toStdString();
}

} // namespace

// The base is initialised before the members, so describe() reads box before it is moved from.
StorageLockException::StorageLockException(QString box, int attempts, std::optional<int> osError)
    : std::runtime_error(describe(box, attempts, osError))
    , m_box(std::move(box))
    , m_attempts(attempts)
    , m_osError(osError)
{ }

} // namespace quorvalis
