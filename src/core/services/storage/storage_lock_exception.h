#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace quorvalis {

// Another process holds the single-instance lock. There is no retry, so
// `attempts` is always 1; `osError` is the code the lock attempt failed with.
class StorageLockException : public std::runtime_error
{
public:
    StorageLockException(QString box, int attempts, std::optional<int> osError);

    QString box() const { return m_box; }
    int attempts() const { return m_attempts; }
    std::optional<int> osError() const { return m_osError; }
    // "StorageLockException(box=quorvalis.lock, attempts=1, errno=11)"
    QString text() const { return QString::fromUtf8(what()); }

private:
    QString m_box;
    int m_attempts;
    std::optional<int> m_osError;
};

} // namespace quorvalis
