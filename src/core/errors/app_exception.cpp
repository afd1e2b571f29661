/*
 * Builds the exception texts; what() goes through the virtual toString(), so overriding that one
 * method changes both.
 */
#include "core/errors/app_exception.h"

namespace quorvalis {

AppException::AppException(QString message, std::optional<QString> code)
    : m_message(std::move(message)), m_code(std::move(code))
{ }

QString AppException::toString() const
{
    QString text = QStringLiteral("AppException: ") + m_message;
    // Message "late" with code "E1" reads "AppException: late (Code: E1)".
    if (m_code)
        text += QStringLiteral(" (Code: ") + *m_code + u')';
    return text;
}

const char *AppException::what() const noexcept
{
    // what() returns a bare pointer, so the bytes must live in a member; another what() call on
    // this object replaces them.
    m_what = toString().toUtf8();
    return m_what.constData();
}

QString ServerException::toString() const
{
    return QStringLiteral("ServerException: ") + m_message;
}

QString NetworkException::toString() const
{
    return QStringLiteral("NetworkException: ") + m_message;
}

QString CacheException::toString() const
{
    return QStringLiteral("CacheException: ") + m_message;
}

QString AuthException::toString() const
{
    return QStringLiteral("AuthException: ") + m_message;
}

QString ValidationException::toString() const
{
    return QStringLiteral("ValidationException: ") + m_message;
}

} // namespace quorvalis
