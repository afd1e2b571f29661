#pragma once

// Turns a staged coach bundle into the current one while keeping the old one
// as the previous bundle, so a failed install can be rolled back and a swap
// cut short can be finished at the next start. At every point of the
// protocol either the old or the new bundle can be had in `current`. The
// deletes and renames run on a worker thread, awaited, one at a time; the
// steps between them run on the caller's event loop.

#include "core/services/coach/delivery/coach_file_ops.h"
#include "core/utils/clock.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>

class QNetworkAccessManager;

namespace quorvalis {

struct CoachSwapPaths
{
    QString current;
    QString staging;
    QString previous;

    static CoachSwapPaths forPlatform(const QString &root);
};

struct SwapResult
{
    bool ok = false;
    std::optional<QString> error;
    bool canRollback = false;
    bool autoRecovered = false;
};

// Waits before the first to fourth retry of a transient folder error.
inline constexpr std::chrono::milliseconds kSwapRetryDelays[] = { std::chrono::milliseconds(200),
    std::chrono::milliseconds(400), std::chrono::milliseconds(800), std::chrono::milliseconds(1600) };
inline constexpr std::chrono::seconds kHealthProbeLimit { 360 };

QCoro::Task<SwapResult> swapStagingIntoCurrent(
    CoachSwapPaths paths, CoachFileOps &ops = CoachFileOps::system(), Clock &clock = Clock::system());
QCoro::Task<bool> rollbackSwap(CoachSwapPaths paths, CoachFileOps &ops = CoachFileOps::system());
QCoro::Task<bool> finishInterruptedSwap(CoachSwapPaths paths, CoachFileOps &ops = CoachFileOps::system());

QString describeSwapError(const std::exception &error, const QString &step);
QString redactUserPaths(const QString &text);

// The coach can rewrite its own bundle: its VERSION and config.json are read
// as files another program wrote, up to these sizes.
inline constexpr qint64 kMaxVersionFileBytes = 4096;
inline constexpr qint64 kMaxConfigJsonBytes = 4 * 1024 * 1024;

QString coachVersionFilePathFor(const QString &bundleDir);
QString configJsonPathFor(const QString &bundleDir);
std::optional<QByteArray> snapshotConfigJson(const QString &bundleDir);
void restoreConfigJson(const QString &bundleDir, const std::optional<QByteArray> &bytes);
std::optional<QString> readBundledCoachVersion(const QString &bundleDir);

// Whether something holds `port` on 127.0.0.1 (the coach's HTTP port): a
// listen that fails counts as taken.
bool isCoachPortInUse(quint16 port);

// Asks `url` about once a second, each request given 1 s, until it answers
// 200 with a JSON object whose "ready" is true, or `limit` has passed.
// `headers` carry what the coach client adds for loopback hosts (its token).
QCoro::Task<bool> probeHealth(QUrl url, QNetworkAccessManager &network, Clock &clock = Clock::system(),
    QList<QPair<QByteArray, QByteArray>> headers = {}, std::chrono::milliseconds limit = kHealthProbeLimit);

} // namespace quorvalis
