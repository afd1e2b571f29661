/*
 * Maps the answers of a CodePushPlatform to a version label, a yes or no, or nothing. The check,
 * download and staged-version calls first ask isActive(), then work on the platform and turn patch
 * numbers into labels such as "1.4.2+37+patch3". Their failures are logged and end in none or
 * false, while bootedPatch() and restart() let exceptions through. The platform and the clock are
 * borrowed, and the coroutines use this object's members, so all three must outlive a running
 * call.
 */
#include "core/services/app_update/code_push/code_push_update_checker.h"

#include "core/utils/clock.h"

#include <QLoggingCategory>

#include <chrono>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcCodePushChecker, "quorvalis.codepush.checker")

void logLine(const QString &line)
{
    qCInfo(lcCodePushChecker).noquote() << "[CodePushUpdateChecker] " + line;
}

QString errorText(const std::exception &error)
{
    return QString::fromStdString(error.what());
}

QString patchLabel(const QString &version, int number)
{
    return version + QStringLiteral("+patch") + QString::number(number);
}
} // namespace

CodePushUpdateChecker::CodePushUpdateChecker(CodePushPlatform *platform, Hooks hooks, Clock &clock)
    : m_platform(platform), m_hooks(std::move(hooks)), m_clock(clock)
{ }

bool CodePushUpdateChecker::isActive() const
{
    // Settled at the first call and kept for the checker's life; a later change in availability is
    // not noticed.
    if (!m_active)
        m_active = m_platform && m_platform->isAvailable();
    return *m_active;
}

QString CodePushUpdateChecker::track() const
{
    // Asked anew on each call, so a switched track counts from the next operation on. A missing
    // hook and an empty name both mean "stable".
    const QString name = m_hooks.track ? m_hooks.track() : QString();
    return name.isEmpty() ? QStringLiteral("stable") : name;
}

QString CodePushUpdateChecker::displayName() const
{
    // trackOfDisplayName() undoes this and takes the first parenthesis it finds, so kUpdaterName
    // must not contain one.
    return QString::fromLatin1(kUpdaterName) + QStringLiteral(" (") + track() + u')';
}

std::optional<int> CodePushUpdateChecker::bootedPatch() const
{
    return isActive() ? m_platform->readCurrentPatch() : std::nullopt;
}

QString CodePushUpdateChecker::trackOfDisplayName(const QString &displayName)
{
    const qsizetype open = displayName.indexOf(u'(');
    // The search starts behind the opening parenthesis, so ")(" finds no pair and gives "stable".
    // "X (beta) (y)" gives "beta", and "X ()" gives an empty text.
    const qsizetype close = open < 0 ? -1 : displayName.indexOf(u')', open + 1);
    if (close < 0)
        return QStringLiteral("stable");
    return displayName.mid(open + 1, close - open - 1);
}

QCoro::Task<std::optional<QString>> CodePushUpdateChecker::checkForUpdate(QString currentVersion)
{
    if (!isActive())
        co_return std::nullopt;
    try {
        // Arguments are formed before the await: GCC 12 mishandles class
        // temporaries inside a co_await expression.
        QCoro::Task<CodePushCheck> check = m_platform->checkForUpdates(track());
        const CodePushCheck answer = co_await check;
        if (answer != CodePushCheck::outdated && answer != CodePushCheck::restartRequired)
            co_return std::nullopt;
        const std::optional<int> next = m_platform->readNextPatch();
        const std::optional<int> current = m_platform->readCurrentPatch();
        int number = 0;
        // CodePushCheck carries no number, so unless a staged patch is ahead of the booted one,
        // the label is an estimate, one past the booted patch. Booted 3 and staged 5 gives 5,
        // booted 3 with nothing staged gives 4, and neither gives 1.
        if (!next || (current && *current >= *next))
            number = current ? *current + 1 : 1;
        else
            number = *next;
        co_return patchLabel(currentVersion, number);
    } catch (const CodePushReadError &error) {
        // CodePushReadError is itself a std::exception, so its handler has to stand before the
        // general one.
        logLine(QStringLiteral("readPatch failed: ") + errorText(error));
    } catch (const std::exception &error) {
        logLine(QStringLiteral("check failed: ") + errorText(error));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> CodePushUpdateChecker::downloadPatch(std::function<void(int)> progress)
{
    if (!isActive())
        co_return false;
    // The reference is to the coroutine's own parameter, which lives in its frame and so survives
    // each co_await.
    auto report = [&progress](int value) {
        if (progress)
            progress(value);
    };
    try {
        report(0);
        // Arguments are formed before the await: GCC 12 mishandles class
        // temporaries inside a co_await expression.
        QCoro::Task<CodePushCheck> check = m_platform->checkForUpdates(track());
        const CodePushCheck answer = co_await check;
        // The newest patch is already staged, so there is nothing to fetch. Any other answer goes
        // on to update(), which in the HTTP platform throws when it has nothing to stage, and that
        // ends in false.
        if (answer == CodePushCheck::restartRequired) {
            report(100);
            co_return true;
        }
        report(20);
        QCoro::Task<> update = m_platform->update(track());
        co_await update;
        report(100);
        co_return true;
    } catch (const CodePushUpdateError &error) {
        logLine(QStringLiteral("update failed: ") + errorText(error) + QStringLiteral(" (reason=")
            + codePushFailureName(error.reason()) + u')');
    } catch (const std::exception &error) {
        logLine(QStringLiteral("download failed: ") + errorText(error));
    }
    co_return false;
}

QCoro::Task<std::optional<QString>> CodePushUpdateChecker::readStagedVersion(QString currentVersion)
{
    if (!isActive())
        co_return std::nullopt;
    try {
        const std::optional<int> next = m_platform->readNextPatch();
        if (!next)
            co_return std::nullopt;
        const std::optional<int> current = m_platform->readCurrentPatch();
        // Only a number above the booted one waits for a restart: booted 3 and staged 3 gives
        // none, staged 4 gives "+patch4".
        if (!current || *current < *next)
            co_return patchLabel(currentVersion, *next);
    } catch (const std::exception &error) {
        logLine(QStringLiteral("readStagedVersion failed: ") + errorText(error));
    }
    co_return std::nullopt;
}

// Unlike the other coroutines, this one catches nothing: a missing hook or a failing relaunch
// throws to whoever awaits it.
QCoro::Task<> CodePushUpdateChecker::restart()
{
    logLine(QStringLiteral("restart requested — relaunching to apply staged patch…"));
    QCoro::Task<> wait = m_clock.sleep(std::chrono::milliseconds(300));
    co_await wait;
    if (!m_hooks.relaunch)
        throw std::runtime_error("no relaunch is available in this build");
    QCoro::Task<> relaunch = m_hooks.relaunch();
    co_await relaunch;
}

} // namespace quorvalis
