/*
 * Keeps values in an in-memory hash and throws on demand. Writes check the failure switches first,
 * so a refused one changes neither values nor writeLog.
 */
#include "fake_coach_key_value_store.h"

#include <stdexcept>

namespace quorvalis::test {

std::optional<QVariant> FakeCoachKeyValueStore::get(const QString &key) const
{
    if (failAll)
        throw std::runtime_error("box not open");
    const auto it = values.constFind(key);
    if (it == values.cend())
        return std::nullopt;
    return *it;
}

bool FakeCoachKeyValueStore::contains(const QString &key) const
{
    if (failAll)
        throw std::runtime_error("box not open");
    return values.contains(key);
}

QCoro::Task<> FakeCoachKeyValueStore::put(const QString &key, const QVariant &value)
{
    // Thrown inside a coroutine, so the caller meets it when awaiting the task.
    if (failAll || failWrites)
        throw std::runtime_error("write refused");
    writeLog.append(QStringLiteral("put ") + key);
    values.insert(key, value);
    co_return;
}

QCoro::Task<> FakeCoachKeyValueStore::remove(const QString &key)
{
    if (failAll || failWrites)
        throw std::runtime_error("delete refused");
    // Logged even when the key is absent: the log records requests, not changes.
    writeLog.append(QStringLiteral("delete ") + key);
    values.remove(key);
    co_return;
}

} // namespace quorvalis::test
