#pragma once

// "cache_box" in memory for the data sources' two store operations; writes
// can be made to fail.

#include <QHash>
#include <QString>
#include <qcorotask.h>

#include <optional>
#include <stdexcept>

namespace quorvalis::test {

struct MemoryCacheBox
{
    QHash<QString, QString> entries;
    bool failWrites = false;

    // Any source's Store: a read and an asynchronous write.
    template<typename Store>
    Store store()
    {
        return { [this](const QString &key) -> std::optional<QString> {
                    const auto found = entries.constFind(key);
                    return found == entries.constEnd() ? std::nullopt : std::optional(*found);
                },
            [this](QString key, QString text) -> QCoro::Task<> {
                if (failWrites)
                    throw std::runtime_error("disk full");
                entries.insert(key, text);
                co_return;
            } };
    }
};

} // namespace quorvalis::test
