#pragma once

// Doubles for the repository suites: the "cache_box" operations a local data
// source is given (its `Store` of a read and a write function), in memory,
// and a network-failure sink that keeps what was reported.

#include "core/network/network_failure_reporter.h"

#include <QHash>
#include <QStringList>
#include <qcorotask.h>

#include <optional>
#include <stdexcept>

namespace quorvalis::test {

// "cache_box" in memory; writes can be made to fail.
struct MemoryCacheBox
{
    QHash<QString, QString> entries;
    bool failWrites = false;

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

// The reasons of error reports and the breadcrumbs' messages, in order.
struct RecordingNetworkFailureSink final : NetworkFailureSink
{
    QStringList reports;
    void error(const QString &, const QString &, const QString &reason) override { reports << reason; }
    void breadcrumb(const QString &message, const QString &, const QMap<QString, QString> &) override
    {
        reports << message;
    }
    void warning(const QString &, const QStringList &, const QMap<QString, QString> &, const QVariantMap &) override { }
};

} // namespace quorvalis::test
