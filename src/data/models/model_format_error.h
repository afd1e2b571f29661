#pragma once

#include <QString>

#include <stdexcept>

namespace quorvalis {

// A document member of the wrong JSON kind met while a model is read. The
// readers that throw it say so; whoever reads outside input catches it.
class ModelFormatError : public std::runtime_error
{
public:
    explicit ModelFormatError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) { }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace quorvalis
