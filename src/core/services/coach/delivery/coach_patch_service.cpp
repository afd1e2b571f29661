/*
 * Reads the state of the coach's patches and drives three operations on it: reset, env switch and
 * update check. The state comes from plugin_state.json and is then overlaid with the coach's live
 * answer. Reset and switch share restartThenRefresh(), which asks the coach over HTTP and falls
 * back to changing files and restarting it. A check goes through attemptCheck(), repeated once if
 * the coach turns out to be restarting. m_state guards these operations: each starts only from
 * idle or failed. Results are stored in members before setState() tells the listeners.
 */
#include "core/services/coach/delivery/coach_patch_service.h"

#include "core/errors/exception_text.h"
#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/link/coach_http_client.h"
#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/utils/detached_task.h"
#include "core/utils/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

namespace quorvalis {

namespace {

// Bounds how much of plugin_state.json readStatus() takes into memory.
constexpr qint64 kMaxPluginStateBytes = 1024 * 1024;
// Kept short because readStatus() waits for the live status before it goes idle, and can do
// without it.
constexpr std::chrono::seconds kStatusTimeout { 3 };
constexpr std::chrono::seconds kRestartRequestTimeout { 10 };
constexpr std::chrono::seconds kCheckTimeout { 30 };
constexpr std::chrono::seconds kReadyProbeTimeout { 2 };

// Null stays null, any other kind of value becomes its text form, and an
// empty text is null.
std::optional<QString> textOf(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    const QString text
        = value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A member of the reply's JSON object when it is text; else the empty text.
QString replyField(const std::optional<Json> &object, std::string_view key)
{
    if (!object)
        return {};
    return asString(jsonAt(*object, key)).value_or(QString());
}

std::runtime_error failure(const QString &text)
{
    return std::runtime_error(text.toStdString());
}

// A base folder counts only when absolute by the rules of its own system;
// whatever the host, so that both rules can be checked on either.
std::optional<QString> absoluteBase(const QProcessEnvironment &env, const char *name, bool windowsPath)
{
    const QString value = env.value(QString::fromLatin1(name));
    // Accepts a drive letter with a slash, or two slashes and a further character: "C:\Users" and
    // "\\server" pass, "C:Users" does not, since it is relative to the drive's current folder. An
    // unset variable reads as empty text and fails both rules.
    static const QRegularExpression windowsAbsolute(QStringLiteral(R"(^([A-Za-z]:[\\/]|[\\/]{2}[^\\/]))"));
    const bool absolute = windowsPath ? windowsAbsolute.match(value).hasMatch() : value.startsWith(u'/');
    if (!absolute)
        return std::nullopt;
    return value;
}

QString pluginsUnder(const QString &base)
{
    // cleanPath drops doubled separators, so a base of "/home/a/" gives
    // "/home/a/Quorvalis/cache/plugins".
    return QDir::cleanPath(base + QStringLiteral("/Quorvalis/cache/plugins"));
}

} // namespace

CoachPatchService::CoachPatchService(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    // The three defaults sit in replaceable members, and other methods call through them. Each
    // default looks up m_deps when it runs, not here, so a later setDependencies() takes effect,
    // and the environment is read afresh on each call.
    waitForCoachReady = [this] { return defaultWaitForCoachReady(); };
    refreshStatus = [this] { return fetchStatus(); };
    pluginsCacheDir = [this] {
        return pluginsCacheDirFor(m_deps.environment ? m_deps.environment() : QProcessEnvironment::systemEnvironment());
    };
}

CoachPatchService::~CoachPatchService() = default;

CoachPatchService &CoachPatchService::instance()
{
    static CoachPatchService service;
    return service;
}

// Needed because instance() builds its object without arguments; until this is called, the
// accessors below use their process-wide fallbacks.
void CoachPatchService::setDependencies(Dependencies dependencies)
{
    m_deps = std::move(dependencies);
}

std::optional<QString> CoachPatchService::windowsPluginsCacheDirFor(const QProcessEnvironment &env)
{
    // A relative value is passed over just like an unset one, so the next variable gets its turn.
    // With neither usable the result is none, which readStatus() and resetPatches() treat as an
    // error.
    if (const auto base = absoluteBase(env, "LOCALAPPDATA", true))
        return pluginsUnder(*base);
    if (const auto base = absoluteBase(env, "USERPROFILE", true))
        return pluginsUnder(*base);
    return std::nullopt;
}

std::optional<QString> CoachPatchService::linuxPluginsCacheDirFor(const QProcessEnvironment &env)
{
    if (const auto base = absoluteBase(env, "XDG_CACHE_HOME", false))
        return pluginsUnder(*base);
    // HOME needs "/.cache" added, which XDG_CACHE_HOME already stands for: "/home/a" gives
    // "/home/a/.cache/Quorvalis/cache/plugins".
    if (const auto home = absoluteBase(env, "HOME", false))
        return pluginsUnder(*home + QStringLiteral("/.cache"));
    return std::nullopt;
}

std::optional<QString> CoachPatchService::pluginsCacheDirFor(const QProcessEnvironment &env)
{
#if defined(Q_OS_WIN)
    return windowsPluginsCacheDirFor(env);
#else
    return linuxPluginsCacheDirFor(env);
#endif
}

// switchEnv() writes this file and resetPatches() deletes it; both take the path from here so that
// a reset removes what a switch wrote.
QString CoachPatchService::pluginEnvPathFor(const QString &supportDirectory)
{
    return QDir(CoachBundleLayout(supportDirectory).bundleDirectoryPath())
        .filePath(QStringLiteral("Quorvalis Coach/_internal/plugin_env.json"));
}

QString CoachPatchService::stateName() const
{
    // Without a default case the compiler can warn when an enumerator is added but not named here.
    switch (m_state) {
    case State::idle:
        return QStringLiteral("idle");
    case State::checking:
        return QStringLiteral("checking");
    case State::switching:
        return QStringLiteral("switching");
    case State::resetting:
        return QStringLiteral("resetting");
    case State::restarting:
        return QStringLiteral("restarting");
    case State::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString CoachPatchService::lastCheckOutcomeName() const
{
    switch (m_lastCheckOutcome) {
    case CheckOutcome::none:
        return QStringLiteral("none");
    case CheckOutcome::upToDate:
        return QStringLiteral("upToDate");
    case CheckOutcome::updated:
        return QStringLiteral("updated");
    case CheckOutcome::unauthorized:
        return QStringLiteral("unauthorized");
    case CheckOutcome::failed:
        return QStringLiteral("failed");
    case CheckOutcome::notChecked:
        return QStringLiteral("notChecked");
    }
    return {};
}

std::optional<QString> CoachPatchService::versionNote() const
{
    // The marker comes only from the live reply, so without one there is nothing to compare the
    // patch release with.
    if (!m_liveStatusAvailable)
        return std::nullopt;
    return coachVersionNote(m_patchMarker, m_patchVersion);
}

Clock &CoachPatchService::clock() const
{
    return m_deps.clock ? *m_deps.clock : Clock::system();
}

CoachHttpClient *CoachPatchService::client() const
{
    // Can still be null when neither source has a client; the callers test for that before they
    // send.
    return m_deps.client ? m_deps.client : CoachHttpClient::instance();
}

int CoachPatchService::coachPort() const
{
    // Asked on each call, so a coach that comes back on another port is found without rebuilding
    // this object.
    return m_deps.coachPort ? m_deps.coachPort() : CoachPorts::current().coachHttp;
}

QString CoachPatchService::endpoint(const char *path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(coachPort()).arg(QLatin1String(path));
}

void CoachPatchService::log(const QString &message) const
{
    if (m_deps.log)
        m_deps.log(QStringLiteral("[CoachPatch] ") + message);
}

void CoachPatchService::setState(State state)
{
    // changed() is emitted even when the state stays the same. Listeners may read the other
    // members from it, so m_error and the check outcome must be assigned before this call.
    m_state = state;
    Q_EMIT changed();
}

void CoachPatchService::fail(const QString &error)
{
    m_error = error;
    setState(State::failed);
}

// Drops the file values and the live values together, so that no version or marker outlives the
// state file it belonged to. m_state and m_error are left to the caller.
void CoachPatchService::clearFileState()
{
    m_binaryVersion.reset();
    m_patchVersion.reset();
    m_env.reset();
    m_lastCheck.reset();
    m_installedAt.reset();
    m_patchSha256.reset();
    m_patchMarker.reset();
    m_killSwitchActive.reset();
    m_liveStatusAvailable = false;
    m_hasPluginState = false;
}

void CoachPatchService::requestFetchStatus()
{
    // The request methods start the coroutine and return at once; the operation's result reaches
    // the caller through the members and changed().
    runDetached(fetchStatus(), QStringLiteral("CoachPatchService.fetchStatus"));
}

void CoachPatchService::requestReset()
{
    runDetached(resetPatches(), QStringLiteral("CoachPatchService.resetPatches"));
}

void CoachPatchService::requestSwitchEnv(const QString &env)
{
    runDetached(switchEnv(env), QStringLiteral("CoachPatchService.switchEnv"));
}

void CoachPatchService::requestCheck()
{
    runDetached(checkForPatchNow(), QStringLiteral("CoachPatchService.checkForPatchNow"));
}

QCoro::Task<> CoachPatchService::fetchStatus()
{
    // No test of m_state here, unlike the operations below: restartThenRefresh() calls this while
    // the state is still resetting, switching or restarting, and such a test would leave it stuck
    // there.
    setState(State::checking);
    std::exception_ptr error;
    try {
        // readStatus() sets the closing state itself, so a normal return needs nothing more; only
        // an exception goes on to fail().
        co_await readStatus();
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    fail(QStringLiteral("Failed to read Coach patch state: ") + exceptionText(error));
}

QCoro::Task<> CoachPatchService::readStatus()
{
    const std::optional<QString> folder = pluginsCacheDir();
    if (!folder)
        throw failure(QStringLiteral("no plugins cache folder (its base folder variables are unset)"));
    const QDir dir(*folder);
    QFile stateFile(dir.filePath(QStringLiteral("plugin_state.json")));
    // No state file is a normal condition, not an error: everything is cleared, the state goes
    // idle and the coach is not asked.
    if (!stateFile.exists()) {
        clearFileState();
        m_error.reset();
        setState(State::idle);
        co_return;
    }
    m_hasPluginState = true;
    if (!stateFile.open(QIODevice::ReadOnly))
        throw failure(QStringLiteral("cannot open plugin_state.json: ") + stateFile.errorString());
    if (stateFile.size() > kMaxPluginStateBytes)
        throw failure(QStringLiteral("plugin_state.json is larger than %1 bytes").arg(kMaxPluginStateBytes));
    // The cap is repeated in the read, so a file that grows after the size test still cannot fill
    // memory.
    const std::optional<Json> state = parseJson(stateFile.read(kMaxPluginStateBytes));
    if (!state || !state->is_object()) {
        // Calls fail() directly instead of throwing, so this text is shown without the "Failed to
        // read Coach patch state" prefix that fetchStatus() adds to exceptions.
        fail(QStringLiteral("plugin_state.json is not a JSON object"));
        co_return;
    }
    m_binaryVersion = textOf(jsonAt(*state, "binary_version"));
    m_patchVersion = textOf(jsonAt(*state, "patch_version"));
    m_env = textOf(jsonAt(*state, "env"));
    m_lastCheck = textOf(jsonAt(*state, "last_check"));
    m_patchSha256 = textOf(jsonAt(*state, "patch_sha256"));
    const QFileInfo patchZip(dir.filePath(QStringLiteral("patch.zip")));
    // The archive's modification time stands in for the install time until the live reply gives a
    // better one.
    m_installedAt = patchZip.exists() ? std::optional<QDateTime>(patchZip.lastModified()) : std::nullopt;
    // Must come after the file values are assigned, since it overwrites them where the coach has
    // an answer. It catches failures of the request itself, so a silent coach does not turn a
    // readable file into an error.
    co_await overlayLiveStatus();
    m_error.reset();
    setState(State::idle);
}

QCoro::Task<> CoachPatchService::overlayLiveStatus()
{
    // The values that only the live reply can give are cleared first; otherwise a failed request
    // would leave those of an earlier reply in place.
    m_liveStatusAvailable = false;
    m_patchMarker.reset();
    m_killSwitchActive.reset();
    CoachHttpClient *http = client();
    if (!http)
        co_return;
    std::optional<Json> live;
    try {
        const CoachReply reply = co_await http->get(QUrl(endpoint("/patch_status")), kStatusTimeout);
        if (reply.status == 200)
            live = reply.jsonObject();
    } catch (...) {
        // The live status is optional: the file state stands.
    }
    if (!live)
        co_return;
    m_liveStatusAvailable = true;
    m_patchMarker = textOf(jsonAt(*live, "patch_marker"));
    const Json &killSwitch = jsonAt(*live, "kill_switch_active");
    // A value of another kind ends the overlay here: the marker is already taken, but the
    // versions, env and times from the file stand.
    if (!killSwitch.is_boolean() && !killSwitch.is_null())
        co_return;
    m_killSwitchActive = killSwitch.is_boolean() ? std::optional<bool>(killSwitch.get<bool>()) : std::nullopt;
    const auto overlay = [&](std::optional<QString> &field, std::string_view key) {
        // Only a non-empty value replaces the file's: with "production" in the file, a live
        // "staging" wins, while a live null or empty text keeps "production".
        if (auto value = textOf(jsonAt(*live, key)))
            field = std::move(value);
    };
    overlay(m_binaryVersion, "binary_version");
    overlay(m_patchVersion, "patch_version");
    overlay(m_env, "env");
    overlay(m_lastCheck, "last_check");
    overlay(m_patchSha256, "patch_sha256");
    if (const auto installed = textOf(jsonAt(*live, "installed_at"))) {
        // Tried with milliseconds first, then in the plain ISO form. Text that neither accepts
        // leaves the time of patch.zip in place. The result is turned to local time, as the file's
        // time is.
        QDateTime at = QDateTime::fromString(*installed, Qt::ISODateWithMs);
        if (!at.isValid())
            at = QDateTime::fromString(*installed, Qt::ISODate);
        if (at.isValid())
            m_installedAt = at.toLocalTime();
    }
}

QCoro::Task<bool> CoachPatchService::defaultWaitForCoachReady()
{
    Clock &time = clock();
    // Measured on the monotonic clock, so a change of the system time neither shortens nor
    // stretches the wait. The deadline is tested only between probes, so a probe begun just before
    // it may end a little after it.
    const auto deadline = time.monotonic() + kReadyWait;
    for (;;) {
        if (time.monotonic() >= deadline)
            co_return false;
        if (CoachHttpClient *http = client()) {
            try {
                const CoachReply reply = co_await http->get(QUrl(endpoint("/ready")), kReadyProbeTimeout);
                if (reply.status == 200) {
                    const QByteArray contentType = reply.headers.value("Content-Type").value_or(QByteArray());
                    const QRegularExpression charsetPattern(
                        QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"), QRegularExpression::CaseInsensitiveOption);
                    const QRegularExpressionMatch charset = charsetPattern.match(QString::fromLatin1(contentType));
                    // The body is read in the charset its header names, in UTF-8 when it names
                    // none. An unknown charset leaves the body unparsed, which is handled like a
                    // body that is not JSON.
                    QStringDecoder decoder(charset.hasMatch() ? charset.captured(1).toLatin1().constData() : "UTF-8");
                    std::optional<Json> body;
                    if (decoder.isValid()) {
                        // The result must be stored as a QString: decode() returns a lazy object,
                        // and the conversion is what runs the decoder. With auto, hasError() would
                        // be asked before anything was decoded.
                        const QString text = decoder.decode(reply.body);
                        if (!decoder.hasError())
                            body = parseJson(text.toUtf8());
                    }
                    // A JSON object is judged by "ready" alone: while that is not true the polling
                    // goes on up to the deadline, and the grace rule below never applies to it.
                    if (body && body->is_object()) {
                        const Json &ready = jsonAt(*body, "ready");
                        if (ready.is_boolean() && ready.get<bool>())
                            co_return true;
                    } else if (deadline - kUnparsedReadyGrace < time.monotonic()) {
                        // An old coach that answers 200 with some other body
                        // is up; after a minute of waiting take it at its word.
                        co_return true;
                    }
                }
            } catch (...) {
                // Refused while it restarts, or slow to answer: ask again.
            }
        }
        // Also reached when there is no client yet, so one that appears during the wait is picked
        // up on the next round.
        co_await time.sleep(kReadyPoll);
    }
}

QCoro::Task<bool> CoachPatchService::postRestarting(const char *path, std::optional<QByteArray> jsonBody)
{
    CoachHttpClient *http = client();
    if (!http)
        co_return false;
    try {
        CoachPostOptions options;
        if (jsonBody) {
            options.headers.set("Content-Type", "application/json");
            options.body = std::move(jsonBody);
        }
        const CoachReply reply = co_await http->post(QUrl(endpoint(path)), kRestartRequestTimeout, options);
        // Only a 200 whose "status" is "restarting" counts as accepted. Any other answer, like a
        // failed request, returns false and sends restartThenRefresh() to its file fallback.
        const std::optional<Json> object = reply.status == 200 ? reply.jsonObject() : std::nullopt;
        co_return object &&asString(jsonAt(*object, "status")) == QStringLiteral("restarting");
    } catch (...) {
        // A coach without the endpoint, or none listening: the file fallback.
    }
    co_return false;
}

QCoro::Task<> CoachPatchService::restartCoach()
{
    // Both hooks are tested before anything is stopped, so a coach that could not be started again
    // is left running.
    if (!m_deps.stopCoach || !m_deps.startCoach)
        throw failure(QStringLiteral("no coach supervisor to restart the coach"));
    setState(State::restarting);
    co_await m_deps.stopCoach();
    co_await clock().sleep(kRestartPause);
    co_await m_deps.startCoach();
}

QCoro::Task<> CoachPatchService::restartThenRefresh(
    const char *path, std::optional<QByteArray> body, FileFallback fallback, QString notBack, QString failurePrefix)
{
    std::exception_ptr error;
    try {
        // The fallback changes the files before the restart, so the new process starts with them
        // in place. If it throws, no restart is tried and the error is shown with failurePrefix.
        if (!co_await postRestarting(path, std::move(body))) {
            fallback();
            co_await restartCoach();
        }
        // Reached after either way of restarting. fetchStatus() handles its own exceptions, so a
        // failure to read the state keeps its own text and does not get failurePrefix.
        if (co_await waitForCoachReady())
            co_await fetchStatus();
        else
            fail(notBack);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    fail(failurePrefix + exceptionText(error));
}

QCoro::Task<> CoachPatchService::resetPatches()
{
    // Any other state means an operation is under way; the request is dropped, not queued.
    if (m_state != State::idle && m_state != State::failed)
        co_return;
    // Stamped before the request goes out, so that a later check which cannot reach the coach
    // knows from coachIsRestarting() that a restart was asked for recently.
    m_lastRestartRequestAt = clock().now();
    setState(State::resetting);
    // Every argument is a named local: GCC 12 destroys temporaries that are
    // converted into a coroutine's by-value parameters twice.
    FileFallback removePatches = [this] {
        // Without an absolute base folder the rule would name a folder
        // under the working directory; delete nothing then.
        const std::optional<QString> folder = pluginsCacheDir();
        if (!folder)
            throw failure(QStringLiteral("no plugins cache folder (its base folder variables are unset)"));
        QDir plugins(*folder);
        // A folder that does not exist counts as already removed.
        if (plugins.exists() && !plugins.removeRecursively())
            throw failure(QStringLiteral("could not delete the plugins cache folder"));
        // The env override lies outside the plugins folder, so it needs its own removal. Without a
        // support folder there is no path to look at, and the reset ends with the plugins.
        if (m_deps.supportDirectory) {
            const QString override = pluginEnvPathFor(m_deps.supportDirectory());
            if (QFile::exists(override) && !QFile::remove(override))
                throw failure(QStringLiteral("could not delete plugin_env.json"));
        }
    };
    QString notBack = QStringLiteral("Coach did not come back after reset");
    QString failurePrefix = QStringLiteral("Patch reset failed: ");
    std::optional<QByteArray> noBody;
    co_await restartThenRefresh(
        "/patch_reset", std::move(noBody), std::move(removePatches), std::move(notBack), std::move(failurePrefix));
}

// env is taken by value because the coroutine goes on after requestSwitchEnv() has returned, when
// a reference to the caller's string could be gone.
QCoro::Task<> CoachPatchService::switchEnv(QString env)
{
    // Exact lower-case names only; "Staging" is ignored without an error.
    if (env != u"staging" && env != u"production")
        co_return;
    if (m_state != State::idle && m_state != State::failed)
        co_return;
    // An unknown current env compares unequal to both names, so the switch goes ahead when no env
    // was read.
    if (m_env == env)
        co_return;
    m_lastRestartRequestAt = clock().now();
    setState(State::switching);
    // The same bytes, such as {"env":"staging"}, serve as the request body and as the content of
    // the override file, so both ways ask for the same env.
    const QByteArray body = toCompactJson(Json { { "env", env.toStdString() } });
    FileFallback writeOverride = [this, body] {
        if (!m_deps.supportDirectory)
            throw failure(QStringLiteral("no application-support folder"));
        const QString path = pluginEnvPathFor(m_deps.supportDirectory());
        // QSaveFile does not create missing folders, so the path is made first.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw failure(QStringLiteral("could not create the folder of plugin_env.json"));
        // Writes to a temporary file and renames it on commit, so a write that fails part way
        // leaves an earlier override whole.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
            throw failure(QStringLiteral("could not write plugin_env.json: ") + file.errorString());
    };
    QString notBack = QStringLiteral("Coach did not come back after env switch");
    QString failurePrefix = QStringLiteral("Env switch failed: ");
    std::optional<QByteArray> request = body;
    co_await restartThenRefresh(
        "/patch_env", std::move(request), std::move(writeOverride), std::move(notBack), std::move(failurePrefix));
}

QCoro::Task<> CoachPatchService::checkForPatchNow()
{
    if (m_state != State::idle && m_state != State::failed)
        co_return;
    // The previous outcome and message are cleared before the state changes, so listeners do not
    // see an old result beside a running check.
    m_lastCheckOutcome = CheckOutcome::none;
    m_lastCheckMessage.reset();
    setState(State::checking);
    Clock &time = clock();
    const auto earliestEnd = time.monotonic() + kMinimumCheck;
    try {
        // A returned error means only that the request failed without timing out. Whether that is
        // worth a second try depends on signs of a restart: with them the check waits and repeats,
        // without them it fails at once.
        if (const std::optional<std::exception_ptr> error = co_await attemptCheck()) {
            if (coachIsRestarting())
                co_await checkAfterRestart(*error);
            else
                co_await unreachableFailure(*error);
        }
    } catch (...) {
        m_lastCheckOutcome = CheckOutcome::failed;
        fail(QStringLiteral("Patch check failed: ") + exceptionText(std::current_exception()));
    }
    // A check that ends at once would only flicker; the view learns of the
    // end once more when the shortest visible check is over.
    if (time.monotonic() < earliestEnd) {
        co_await time.sleep(earliestEnd - time.monotonic());
        Q_EMIT changed();
    }
}

// Returns none once the outcome and state are settled, whatever the result. An error comes back
// only when the request itself failed, and then neither is set: the caller must settle them.
QCoro::Task<std::optional<std::exception_ptr>> CoachPatchService::attemptCheck()
{
    CoachReply reply;
    std::exception_ptr requestError;
    try {
        CoachHttpClient *http = client();
        if (!http)
            throw failure(QStringLiteral("no coach control client"));
        reply = co_await http->post(QUrl(endpoint("/update_and_restart")), kCheckTimeout);
    } catch (...) {
        requestError = std::current_exception();
    }
    if (requestError) {
        // Wrapped explicitly: a bare exception_ptr would be taken for the
        // task's own failure and rethrown at the caller.
        if (!isCoachTimeout(requestError))
            co_return std::optional<std::exception_ptr>(requestError);
        // A time-out is settled here and not handed back, so it never leads to the wait and repeat
        // in checkAfterRestart().
        m_error = QStringLiteral("Patch check timed out");
        m_lastCheckOutcome = CheckOutcome::failed;
        setState(State::failed);
        co_return std::nullopt;
    }

    const CoachUpdateReply kind = classifyUpdateReply(reply.status, reply.body);
    // The classification gives only the kind of reply; the object is kept for the texts "reason",
    // "fault" and "detail".
    const std::optional<Json> object = reply.jsonObject();
    switch (kind) {
    case CoachUpdateReply::current:
        m_lastCheckOutcome = CheckOutcome::upToDate;
        // The outcome is settled before the refresh, which moves m_state through checking again. A
        // refresh that fails can leave the state failed while the outcome still says upToDate.
        setState(State::idle);
        co_await refreshStatus();
        break;
    case CoachUpdateReply::restarting:
        // Stamped as in resetPatches(), so a check made soon after this one knows why the coach
        // may be away.
        m_lastRestartRequestAt = clock().now();
        setState(State::restarting);
        if (co_await waitForCoachReady()) {
            m_lastCheckOutcome = CheckOutcome::updated;
            setState(State::idle);
            co_await refreshStatus();
        } else {
            m_error = QStringLiteral("Coach did not come back after restart");
            m_lastCheckOutcome = CheckOutcome::failed;
            setState(State::failed);
        }
        break;
    case CoachUpdateReply::unauthorized:
        m_error = QStringLiteral("Coach needs a restart to accept updates");
        m_lastCheckOutcome = CheckOutcome::unauthorized;
        setState(State::failed);
        break;
    case CoachUpdateReply::busy:
    case CoachUpdateReply::unavailable:
    case CoachUpdateReply::killSwitch:
    case CoachUpdateReply::skipped:
        // These replies are no failure: the state returns to idle and the text goes to
        // m_lastCheckMessage, not m_error.
        m_lastCheckMessage = notCheckedMessage(kind, replyField(object, "reason"));
        m_lastCheckOutcome = CheckOutcome::notChecked;
        setState(State::idle);
        break;
    case CoachUpdateReply::fault:
        m_error = faultMessage(replyField(object, "fault"), replyField(object, "detail"));
        m_lastCheckOutcome = CheckOutcome::failed;
        setState(State::failed);
        break;
    case CoachUpdateReply::error:
        m_error = QStringLiteral("Patch check failed (Coach answered %1)").arg(reply.status);
        m_lastCheckOutcome = CheckOutcome::failed;
        setState(State::failed);
        break;
    }
    co_return std::nullopt;
}

bool CoachPatchService::coachIsRestarting() const
{
    const std::optional<CoachLifecycle> lifecycle = m_deps.lifecycle ? m_deps.lifecycle() : std::nullopt;
    // Tested before the times below: a degraded coach is not treated as restarting, even when it
    // was spawned a moment ago.
    if (lifecycle == CoachLifecycle::degraded)
        return false;
    // Without a lifecycle both this and the test above are false, and the recent times alone
    // decide.
    if (lifecycle == CoachLifecycle::starting || lifecycle == CoachLifecycle::reconnecting)
        return true;
    // A missing time is not recent, and one exactly kRecentRestart old no longer counts. One
    // recent event out of the three is enough: a restart request, a patch install or a spawn.
    const auto recent = [this](const std::optional<QDateTime> &time) {
        const std::optional<qint64> seconds = secondsSince(time);
        return seconds && *seconds < kRecentRestart.count();
    };
    return recent(m_lastRestartRequestAt) || recent(m_installedAt)
        || recent(m_deps.coachSpawnedAt ? m_deps.coachSpawnedAt() : std::nullopt);
}

std::optional<qint64> CoachPatchService::secondsSince(const std::optional<QDateTime> &time) const
{
    if (!time || !time->isValid())
        return std::nullopt;
    // Uses the wall clock, since these times are dates and may come from a file or the coach. From
    // 12:00:00 to 12:00:45 gives 45.
    return time->secsTo(clock().now());
}

QCoro::Task<> CoachPatchService::checkAfterRestart(std::exception_ptr error)
{
    log(QStringLiteral("patch check reached a restarting coach (%1); waiting for /ready")
            .arg(describeCoachError(error)));
    // Set before setState() and cleared before the next one, so listeners see the flag together
    // with the state it explains.
    m_waitingForRestart = true;
    setState(State::restarting);
    bool ready = false;
    try {
        ready = co_await waitForCoachReady();
    } catch (...) {
        // waitForCoachReady can be replaced and may throw; that counts as a coach that did not
        // come back.
        ready = false;
    }
    m_waitingForRestart = false;
    if (!ready) {
        m_error = QStringLiteral("Coach did not come back after restart");
        m_lastCheckOutcome = CheckOutcome::failed;
        setState(State::failed);
        co_return;
    }
    setState(State::checking);
    // The only repeat: a second failure goes straight to unreachableFailure() and not back to the
    // restart test, so a coach that keeps refusing cannot make the check loop.
    if (const std::optional<std::exception_ptr> again = co_await attemptCheck())
        co_await unreachableFailure(*again);
}

// Settles the check as failed and logs it each time, but sends a warning at most once per error
// type within kUnreachableReportInterval.
QCoro::Task<> CoachPatchService::unreachableFailure(std::exception_ptr error)
{
    const std::optional<CoachLifecycle> lifecycle = m_deps.lifecycle ? m_deps.lifecycle() : std::nullopt;
    const QString lifecycleName = lifecycle ? coachLifecycleName(*lifecycle) : QStringLiteral("unknown");
    const std::optional<qint64> sinceInstall = secondsSince(m_installedAt);
    const std::optional<qint64> sinceSpawn
        = secondsSince(m_deps.coachSpawnedAt ? m_deps.coachSpawnedAt() : std::nullopt);
    const std::optional<qint64> sinceRestart = secondsSince(m_lastRestartRequestAt);
    const QString description = describeCoachError(error);
    const int port = coachPort();

    m_error = unreachableMessage(error);
    m_lastCheckOutcome = CheckOutcome::failed;
    setState(State::failed);
    const auto seconds
        = [](const std::optional<qint64> &value) { return value ? QString::number(*value) : QStringLiteral("-"); };
    log(QStringLiteral("patch check failed: %1 (coach_http=%2, lifecycle=%3, since_install=%4s, since_spawn=%5s)")
            .arg(description)
            .arg(port)
            .arg(lifecycleName, seconds(sinceInstall), seconds(sinceSpawn)));

    const QString type = coachErrorType(error);
    const QDateTime now = clock().now();
    // Kept per type: a warning about one type does not hold back the first warning about another.
    const auto last = m_unreachableReportedAt.constFind(type);
    if (last != m_unreachableReportedAt.cend()
        && last->secsTo(now) < std::chrono::duration_cast<std::chrono::seconds>(kUnreachableReportInterval).count())
        co_return;
    // Stamped before the send, so a second failure during the await finds it, and a report that
    // could not be sent still uses up its interval.
    m_unreachableReportedAt.insert(type, now);
    if (!m_deps.reportWarning)
        co_return;
    // An unknown age becomes an invalid QVariant and not 0, which would read as "just now".
    const auto number = [](const std::optional<qint64> &value) { return value ? QVariant(*value) : QVariant(); };
    // Holds the error type but not its text, so failures that differ only in wording share one
    // fingerprint.
    const QStringList fingerprint { QStringLiteral("coach-patch-check-unreachable"), type };
    QMap<QString, QString> tags;
    tags.insert(QStringLiteral("coach_http"), QString::number(port));
    tags.insert(QStringLiteral("coach_lifecycle"), lifecycleName);
    tags.insert(QStringLiteral("error_type"), type);
    QVariantMap extras;
    // The error text can quote parts of a request, so it passes through the redactor before it
    // leaves in the report.
    extras.insert(QStringLiteral("error"), SecretRedactor::redact(description));
    extras.insert(QStringLiteral("coach_http"), port);
    extras.insert(QStringLiteral("coach_lifecycle"), lifecycleName);
    extras.insert(QStringLiteral("seconds_since_patch_install"), number(sinceInstall));
    extras.insert(QStringLiteral("seconds_since_spawn"), number(sinceSpawn));
    extras.insert(QStringLiteral("seconds_since_restart_request"), number(sinceRestart));
    try {
        const QString message = QStringLiteral("Coach patch check: coach not reachable");
        co_await m_deps.reportWarning(message, fingerprint, tags, extras);
    } catch (...) {
        // A report that cannot be sent changes nothing for the player.
    }
}

CoachUpdateReply classifyUpdateReply(int statusCode, const QByteArray &body)
{
    // The status code decides before the body is looked at, so a 401, 403 or 429 is recognised
    // whatever its body holds; other codes besides 200 are errors.
    if (statusCode == 401 || statusCode == 403)
        return CoachUpdateReply::unauthorized;
    if (statusCode == 429)
        return CoachUpdateReply::busy;
    if (statusCode != 200)
        return CoachUpdateReply::error;
    const std::optional<Json> object = parseJson(body);
    if (!object || !object->is_object())
        return CoachUpdateReply::error;
    const std::optional<QString> status = asString(jsonAt(*object, "status"));
    if (!status)
        return CoachUpdateReply::error;
    if (*status == u"current") {
        const Json &updated = jsonAt(*object, "updated");
        // "current" must not come with a list of updates: {"status":"current","updated":[]} is
        // current, while "updated":["a"] contradicts it and is an error.
        const bool nothingUpdated = updated.is_null() || (updated.is_array() && updated.empty());
        return nothingUpdated ? CoachUpdateReply::current : CoachUpdateReply::error;
    }
    static const QMap<QString, CoachUpdateReply> named {
        { QStringLiteral("restarting"), CoachUpdateReply::restarting },
        { QStringLiteral("busy"), CoachUpdateReply::busy },
        { QStringLiteral("unavailable"), CoachUpdateReply::unavailable },
        { QStringLiteral("kill_switch"), CoachUpdateReply::killSwitch },
        { QStringLiteral("skipped"), CoachUpdateReply::skipped },
        { QStringLiteral("fault"), CoachUpdateReply::fault },
    };
    // Names match exactly, and an unknown one is an error, so a new status from the coach is not
    // mistaken for success.
    return named.value(*status, CoachUpdateReply::error);
}

QString shortenCoachText(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    // Line breaks and runs of spaces shrink before the length is measured, so the limit applies to
    // what is shown.
    const QString single = QString(text).replace(whitespace, QStringLiteral(" ")).trimmed();
    if (single.size() <= 160)
        return single;
    // 157 characters and three dots make 160, the same limit as above: a text of 200 is cut to
    // 160, one of exactly 160 stays whole.
    return single.left(157) + QStringLiteral("...");
}

std::optional<QString> coachVersionNote(
    const std::optional<QString> &marker, const std::optional<QString> &patchRelease)
{
    if (!marker || marker->isEmpty() || !patchRelease || patchRelease->isEmpty())
        return std::nullopt;
    // Only one leading lower-case "v" is dropped, so "v12" and release "12" count as equal and
    // need no note, while "v12" and "5" get one.
    const QString code = marker->startsWith(u'v') ? marker->mid(1) : *marker;
    if (code == *patchRelease)
        return std::nullopt;
    return QStringLiteral("Patch release counts patches published on this channel; code build is the coach code's own "
                          "marker. They are numbered separately.");
}

QString describeCoachError(const std::exception_ptr &error)
{
    const QString type = coachErrorType(error);
    const QString text = shortenCoachText(coachErrorText(error));
    if (text.isEmpty())
        return type;
    // Keeps the type from appearing twice: for type "A", the text "A: refused" stays as it is and
    // "refused" becomes "A: refused".
    if (text.startsWith(type))
        return text;
    return type + QStringLiteral(": ") + text;
}

QString unreachableMessage(const std::exception_ptr &error)
{
    return QStringLiteral("Coach not reachable — cannot check for patches now (%1)").arg(describeCoachError(error));
}

QString faultMessage(const QString &fault, const QString &detail)
{
    const QString shortFault = shortenCoachText(fault);
    const QString shortDetail = shortenCoachText(detail);
    // Either part may be empty: "disk" and "full" give "Patch check failed: disk (full)", a detail
    // alone gives "Patch check failed (full)", and neither leaves the bare sentence.
    QString message = shortFault.isEmpty() ? QStringLiteral("Patch check failed")
                                           : QStringLiteral("Patch check failed: ") + shortFault;
    if (!shortDetail.isEmpty())
        message += QStringLiteral(" (%1)").arg(shortDetail);
    return message;
}

QString notCheckedMessage(CoachUpdateReply reply, const QString &reason)
{
    switch (reply) {
    case CoachUpdateReply::busy:
        return QStringLiteral("The coach is busy with another update. Try again in a minute.");
    case CoachUpdateReply::unavailable:
        return QStringLiteral("Couldn't reach the patch server. Check your connection and try again.");
    case CoachUpdateReply::killSwitch:
        return QStringLiteral(
            "Coach patches are paused right now. The coach will pick up the latest patch on a later launch.");
    // Of the four kinds attemptCheck() passes, only skipped gets here, so the coach's own reason
    // is shown for that one alone; the others have fixed texts.
    default:
        break;
    }
    const QString shortReason = shortenCoachText(reason);
    if (shortReason.isEmpty())
        return QStringLiteral("The coach skipped the patch check.");
    return QStringLiteral("The coach skipped the patch check (%1).").arg(shortReason);
}

} // namespace quorvalis
