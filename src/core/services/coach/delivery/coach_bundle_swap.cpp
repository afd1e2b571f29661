/*
 * Installs an extracted coach bundle by renaming folders: current becomes previous, then staging
 * becomes current. swapStagingIntoCurrent checks staging, hands the renames to swapSteps, which
 * runs them through withRetry and onWorker, and puts previous back when a step fails. rollbackSwap
 * and finishInterruptedSwap work on the same three folders in later calls, and judge what to do
 * purely by which of them exist on disk. The remaining functions serve the time around a swap:
 * carrying config.json over, reading the version, testing the port and polling the coach until it
 * reports ready.
 */
#include "core/services/coach/delivery/coach_bundle_swap.h"

#include "core/utils/json.h"
#include "core/utils/with_timeout.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpServer>
#include <QtConcurrent>
#include <qcorofuture.h>
#include <qcorosignal.h>

Q_LOGGING_CATEGORY(lcSwap, "quorvalis.coach.swap")

namespace quorvalis {

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

// Deleting a bundle of 20,000 files holds a thread for half a second: every
// delete and rename of the protocol runs on a worker while the event loop
// goes on. Whatever the operation throws is thrown here.
template<typename Operation>
QCoro::Task<> onWorker(Operation operation)
{
    // The exception travels as the future's result because QtConcurrent would hand on one not
    // derived from QException as QUnhandledException, and withRetry could then no longer catch
    // FileSystemError.
    QFuture<std::exception_ptr> running = QtConcurrent::run([operation]() -> std::exception_ptr {
        try {
            operation();
            return nullptr;
        } catch (...) {
            return std::current_exception();
        }
    });
    const std::exception_ptr failure = co_await running;
    if (failure)
        std::rethrow_exception(failure);
}

// A rename or delete under the retry schedule; only transient folder errors
// are retried, the fifth failure is raised.
template<typename Operation>
QCoro::Task<> withRetry(Clock &clock, Operation operation)
{
    // Attempts 0 to 4 give five tries with waits of 200, 400, 800 and 1600 ms between them, so a
    // folder that stays locked costs about 3 s before the error gets out.
    for (size_t attempt = 0;; ++attempt) {
        try {
            auto running = onWorker(operation);
            co_await running;
            co_return;
        } catch (const FileSystemError &error) {
            // The attempt test also guards the array below: at attempt 4 there is no delay left to
            // index.
            if (!error.isTransient() || attempt >= std::size(kSwapRetryDelays))
                throw;
        }
        // The wait stands outside the handler because C++ does not allow co_await inside a catch
        // block.
        auto pause = clock.sleep(kSwapRetryDelays[attempt]);
        co_await pause;
    }
}

QString stateLine(const CoachSwapPaths &paths, CoachFileOps &ops)
{
    return QStringLiteral("current=%1, staging=%2, previous=%3")
        .arg(boolText(ops.exists(paths.current)), boolText(ops.exists(paths.staging)),
            boolText(ops.exists(paths.previous)));
}

// Sets `step` before the operation it names, so after a throw the caller can tell which one
// failed. The parameters are references held across suspensions; the caller must keep them alive
// until the task ends.
QCoro::Task<> swapSteps(const CoachSwapPaths &paths, CoachFileOps &ops, Clock &clock, QString &step)
{
    // An old previous bundle has to go first, since renaming current onto a folder with files in
    // it would fail.
    if (ops.exists(paths.previous)) {
        step = QStringLiteral("delete_previous");
        bool deleted = true;
        try {
            auto removal = withRetry(clock, [&] { ops.removeRecursively(paths.previous); });
            co_await removal;
        } catch (const std::exception &) {
            // Failing to delete is not the end: the flag takes the second attempt out of the
            // handler, where it can be awaited.
            deleted = false;
        }
        if (!deleted) {
            step = QStringLiteral("move_aside_previous");
            // The leftover, perhaps already partly deleted, gets the time in milliseconds as a
            // suffix, such as ".previous.1700000000000", which frees the plain name for the
            // current bundle.
            const QString aside = paths.previous + u'.' + QString::number(clock.nowMsSinceEpoch());
            auto move = withRetry(clock, [&] { ops.rename(paths.previous, aside); });
            co_await move;
        }
    }
    // On a first install there is no current bundle, so nothing is parked and no previous exists
    // afterwards.
    if (ops.exists(paths.current)) {
        step = QStringLiteral("rename_current_to_previous");
        auto move = withRetry(clock, [&] { ops.rename(paths.current, paths.previous); });
        co_await move;
    }
    // From the rename above until this one succeeds, `current` does not exist. A stop in between
    // is what finishInterruptedSwap looks for.
    step = QStringLiteral("rename_staging_to_current");
    auto move = withRetry(clock, [&] { ops.rename(paths.staging, paths.current); });
    co_await move;
}

// A coach answers 200 while it still starts, with "ready" false: only an
// object whose "ready" is true counts. The body is a few dozen bytes; the
// read buffer keeps a lying server from filling memory.
constexpr qint64 kReadyBodyLimit = 64 * 1024;

QCoro::Task<bool> saysReady(QPointer<QNetworkReply> reply)
{
    // A reply that has already finished will not emit the signal again, so waiting for it would
    // hang until the timeout.
    if (reply && !reply->isFinished()) {
        // The signal pointer is a local: qCoro keeps a reference to it across the suspension.
        auto signal = &QNetworkReply::finished;
        co_await qCoro(reply.data(), signal);
    }
    // The reply may have been deleted during the wait; the QPointer is then null and the answer
    // counts as not ready.
    if (!reply || reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return false;
    // One byte more than the limit is asked for, so a body of exactly 65536 bytes passes while
    // 65537 bytes are recognised as too long.
    const QByteArray body = reply->read(kReadyBodyLimit + 1);
    if (body.size() > kReadyBodyLimit)
        co_return false;
    const std::optional<Json> json = parseJson(body);
    // The type is tested before the value is taken: a "ready" of 1 or "true" is no boolean and
    // counts as not ready.
    co_return json && json->is_object() && jsonAt(*json, "ready").is_boolean() && jsonAt(*json, "ready").get<bool>();
}

} // namespace

CoachSwapPaths CoachSwapPaths::forPlatform(const QString &root)
{
    // The three folders are siblings that differ by suffix, so a swap is a rename within one
    // parent folder and copies no files.
    const QString current = QDir(root).filePath(QStringLiteral("quorvalis-coach-windows"));
    return { current, current + QStringLiteral(".staging"), current + QStringLiteral(".previous") };
}

QString redactUserPaths(const QString &text)
{
    // A Windows profile name may hold spaces, so the match runs to the next slash, quote or line
    // end: "C:\Users\some name\app" becomes "%USERPROFILE%\app".
    static const QRegularExpression windowsProfile(
        QStringLiteral("[a-z]:[\\\\/]+Users[\\\\/]+[^\\\\/'\"\\r\\n]+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unixHome(QStringLiteral("/(?:Users|home)/[^/\\s'\"]+"));
    QString result = text;
    // This must run before the Unix pattern, which would also match inside "C:/Users/name" and
    // leave "C:~".
    result.replace(windowsProfile, QStringLiteral("%USERPROFILE%"));
    result.replace(unixHome, QStringLiteral("~"));
    return result;
}

QString describeSwapError(const std::exception &error, const QString &step)
{
    // File system errors are reduced to step, kind and code, for example
    // "rename_staging_to_current: access denied (errno 5)"; their message and path are left out.
    // Other exceptions keep their text, with home folders masked.
    if (const auto *fsError = dynamic_cast<const FileSystemError *>(&error)) {
        QString text = step + QStringLiteral(": ") + FileSystemError::kindName(fsError->kind());
        if (fsError->osCode())
            text += QStringLiteral(" (errno %1)").arg(*fsError->osCode());
        return text;
    }
    return step + QStringLiteral(": ") + redactUserPaths(errorText(error));
}

// Failures come back in the SwapResult. `paths` is taken by value because the coroutine may
// outlive the caller's argument; `ops` and `clock` are references and must live until the task is
// done.
QCoro::Task<SwapResult> swapStagingIntoCurrent(CoachSwapPaths paths, CoachFileOps &ops, Clock &clock)
{
    qCInfo(lcSwap).noquote() << "[Swap] ENTER:" << stateLine(paths, ops);
    // Both staging checks come before the first rename, so a missing or empty staging folder
    // leaves the installed bundle where it is.
    if (!ops.exists(paths.staging)) {
        qCInfo(lcSwap).noquote() << "[Swap] FAIL: staging missing";
        co_return SwapResult { false, QStringLiteral("staging directory missing — Phase 2 must run first"), false,
            false };
    }
    if (ops.isEmptyDir(paths.staging)) {
        qCInfo(lcSwap).noquote() << "[Swap] FAIL: staging empty";
        co_return SwapResult { false, QStringLiteral("staging directory is empty — extraction must have failed"), false,
            false };
    }

    QString step = QStringLiteral("swap");
    QString described;
    // Recovery needs co_await, so the handler just records the failure and the work goes on below
    // it.
    bool failed = false;
    try {
        auto steps = swapSteps(paths, ops, clock, step);
        co_await steps;
    } catch (const std::exception &error) {
        failed = true;
        qCInfo(lcSwap).noquote() << "[Swap] EXIT error:" << redactUserPaths(errorText(error));
        described = describeSwapError(error, step);
    }
    if (!failed) {
        // True when an old bundle was parked, false after a first install.
        const bool canRollback = ops.exists(paths.previous);
        qCInfo(lcSwap).noquote() << "[Swap] EXIT success:" << stateLine(paths, ops)
                                 << QStringLiteral("(canRollback=%1)").arg(boolText(canRollback));
        co_return SwapResult { true, std::nullopt, canRollback, false };
    }

    // If the failure came before current was renamed, it is still in place and nothing needs
    // moving. If staging could not be moved in, current is gone and the old bundle is fetched back
    // from previous.
    bool restored = ops.exists(paths.current);
    if (!restored && ops.exists(paths.previous)) {
        try {
            auto back = withRetry(clock, [&] { ops.rename(paths.previous, paths.current); });
            co_await back;
            restored = true;
            qCInfo(lcSwap).noquote() << "[Swap] auto-recovered: previous → current";
        } catch (const std::exception &error) {
            qCInfo(lcSwap).noquote() << "[Swap] auto-recovery FAILED:" << redactUserPaths(errorText(error));
        }
    }
    if (restored)
        co_return SwapResult { false,
            QStringLiteral("swap failed mid-way but auto-recovered to previous version: ") + described, false, true };
    // Nothing is left in current here. canRollback says whether previous still exists, so that
    // rollbackSwap has something to work with.
    co_return SwapResult { false, QStringLiteral("swap failed: ") + described, ops.exists(paths.previous), false };
}

// Makes the previous bundle current again. Returns false when there is none or when a step throws;
// transient errors are not retried here.
QCoro::Task<bool> rollbackSwap(CoachSwapPaths paths, CoachFileOps &ops)
{
    try {
        if (!ops.exists(paths.previous))
            co_return false;
        // The lambda may capture by reference because this coroutine's frame stays alive while it
        // awaits the worker.
        auto rollback = onWorker([&] {
            if (ops.exists(paths.current)) {
                // The rejected bundle is kept as ".failed"; one from an earlier rollback is
                // removed first, as it would block the rename.
                const QString failedDir = paths.current + QStringLiteral(".failed");
                if (ops.exists(failedDir))
                    ops.removeRecursively(failedDir);
                ops.rename(paths.current, failedDir);
            }
            ops.rename(paths.previous, paths.current);
        });
        co_await rollback;
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

// Returns true only if it renamed a bundle into current. With current present it changes nothing,
// even if staging or previous exist too.
QCoro::Task<bool> finishInterruptedSwap(CoachSwapPaths paths, CoachFileOps &ops)
{
    const bool hadCurrent = ops.exists(paths.current);
    const bool hadStaging = ops.exists(paths.staging);
    const bool hadPrevious = ops.exists(paths.previous);
    // No current but a staging folder is the state between the two renames of a swap, so the new
    // bundle is tried before the old one.
    if (!hadCurrent && hadStaging) {
        try {
            auto rename = onWorker([&] { ops.rename(paths.staging, paths.current); });
            co_await rename;
            co_return true;
        } catch (const std::exception &) { }
    }
    // Current is looked up afresh rather than taken from hadCurrent, because the attempt above may
    // have failed.
    if (!ops.exists(paths.current) && hadPrevious) {
        try {
            auto rename = onWorker([&] { ops.rename(paths.previous, paths.current); });
            co_await rename;
            co_return true;
        } catch (const std::exception &) { }
    }
    co_return false;
}

QString coachVersionFilePathFor(const QString &bundleDir)
{
    return QDir(bundleDir).filePath(QStringLiteral("Quorvalis Coach/_internal/VERSION"));
}

QString configJsonPathFor(const QString &bundleDir)
{
    return QDir(bundleDir).filePath(QStringLiteral("Quorvalis Coach/_internal/config.json"));
}

// Taken before a swap, the bytes can be given to restoreConfigJson for the new bundle. An
// unreadable or oversized file yields none, and the restore then leaves the bundle's own config
// alone.
std::optional<QByteArray> snapshotConfigJson(const QString &bundleDir)
{
    return readCoachWritableFile(configJsonPathFor(bundleDir), kMaxConfigJsonBytes);
}

void restoreConfigJson(const QString &bundleDir, const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return;
    const QString path = configJsonPathFor(bundleDir);
    // The new bundle may lack the folder, and QSaveFile does not create parent folders.
    QDir().mkpath(QFileInfo(path).path());
    // Written whole and renamed into place, so a crash never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(*bytes);
    // After a write error commit drops the temporary file, so an existing config.json stays as it
    // was.
    file.commit();
}

std::optional<QString> readBundledCoachVersion(const QString &bundleDir)
{
    const std::optional<QByteArray> bytes
        = readCoachWritableFile(coachVersionFilePathFor(bundleDir), kMaxVersionFileBytes);
    if (!bytes)
        return std::nullopt;
    // Trimming removes a trailing newline, so versions compare as plain text; a file of blanks
    // counts as having no version.
    const QString text = QString::fromUtf8(*bytes).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool isCoachPortInUse(quint16 port)
{
    // Listening is synchronous on loopback; there is nothing to wait for.
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHost), port))
        return true;
    // The port is released again at once, or the probe itself would keep the coach from listening
    // on it.
    probe.close();
    return false;
}

QCoro::Task<bool> probeHealth(QUrl url, QNetworkAccessManager &network, Clock &clock,
    QList<QPair<QByteArray, QByteArray>> headers, std::chrono::milliseconds limit)
{
    // Monotonic time keeps a change of the system clock from stretching or cutting the limit.
    const auto deadline = clock.monotonic() + limit;
    for (;;) {
        // The limit is tested only before a request, so one begun just in time still runs, and the
        // call can return up to about 2 s late. A limit of zero returns false without asking.
        if (clock.monotonic() >= deadline)
            co_return false;
        QNetworkRequest request(url);
        for (const auto &[name, value] : headers)
            request.setRawHeader(name, value);
        QPointer<QNetworkReply> reply = network.get(request);
        reply->setReadBufferSize(kReadyBodyLimit + 1);
        auto bounded = withTimeout(saysReady(reply), std::chrono::seconds(1), clock);
        // No value means the second ran out; false means the reply came but was not a ready
        // answer.
        const std::optional<bool> ready = co_await bounded;
        // Deleted only after the wait: QCoro resumes on a queued call, which a
        // reply deleted on its own finished signal would never deliver.
        if (reply) {
            // After a timeout the transfer is still running and has to be ended before the reply
            // is dropped.
            if (!ready)
                reply->abort();
            reply->deleteLater();
        }
        if (ready && *ready)
            co_return true;
        auto pause = clock.sleep(std::chrono::seconds(1));
        co_await pause;
    }
}

} // namespace quorvalis
