#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace quorvalis {

// A failure of the box store: a value it cannot write, or a file operation
// that failed (then with the OS error code).
class BoxException : public std::runtime_error
{
public:
    explicit BoxException(const QString &message, std::optional<int> osError = std::nullopt)
        : std::runtime_error(message.toStdString()), m_osError(osError)
    { }

    std::optional<int> osError() const { return m_osError; }

private:
    std::optional<int> m_osError;
};

} // namespace quorvalis
