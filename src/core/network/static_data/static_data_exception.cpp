/*
 * Formats the exception's text once, during construction, so what() can hand out a pointer into
 * stored bytes; m_what comes last because toString() reads the other two members.
 */
#include "core/network/static_data/static_data_exception.h"

namespace quorvalis {

StaticDataException::StaticDataException(QString message, std::optional<QString> cause)
    : m_message(std::move(message)), m_cause(std::move(cause)), m_what(toString().toUtf8())
{ }

QString StaticDataException::toString() const
{
    QString text = QStringLiteral("StaticDataException: ") + m_message;
    if (m_cause)
        text += QStringLiteral(" (") + *m_cause + u')';
    return text;
}

} // namespace quorvalis
