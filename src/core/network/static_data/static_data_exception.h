#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace quorvalis {

// Every failure of the static shared data: a message and, when another
// error led to it, that error's text.
class StaticDataException : public std::exception
{
public:
    explicit StaticDataException(QString message, std::optional<QString> cause = std::nullopt);

    const QString &message() const { return m_message; }
    const std::optional<QString> &cause() const { return m_cause; }
    // "StaticDataException: <message>" and " (<cause>)" when set.
    QString toString() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    std::optional<QString> m_cause;
    QByteArray m_what;
};

// Malformed data met while decoding or checking a document.
class StaticDataFormatError : public std::exception
{
public:
    explicit StaticDataFormatError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) { }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace quorvalis
