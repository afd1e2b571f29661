/*
 * Keeps settings, cached texts and sign-in metadata in named boxes of one folder. initialize()
 * must succeed first: until then reads give a default or nothing, writes do nothing, and raw box
 * access throws. Most writes run through guarded(), which reports a failure and then rethrows it
 * or completes, as the caller chose; the per-account marks in "eula_box" go to the box directly.
 * Readers cannot await, so they report malformed data through a detached task and carry on as if
 * nothing were stored.
 */
#include "core/services/storage/storage_service.h"

#include "core/services/storage/box_exception.h"
#include "core/services/storage/storage_lock_exception.h"
#include "core/services/telemetry/error_reporter.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"

#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <cmath>
#include <variant>

Q_LOGGING_CATEGORY(lcStorage, "quorvalis.storage")

namespace quorvalis {

namespace {

// Not owned: whoever calls setInstance() keeps the service alive.
StorageService *g_instance = nullptr;

constexpr auto kStorageErrorPrefix = "Box Storage Error - ";

// "gsi_box"
const QString kGsiAuthToken = QStringLiteral("gsi_auth_token");
const QString kGsiConfigured = QStringLiteral("gsi_configured");
const QString kGsiConfigPath = QStringLiteral("gsi_config_path");
const QString kDotaInstallPath = QStringLiteral("dota_install_path");
const QString kGsiSetupDate = QStringLiteral("gsi_setup_date");
const QString kAutoHideDuringMatches = QStringLiteral("auto_hide_during_matches");
const QString kCoachInBotLobbies = QStringLiteral("coach_in_bot_lobbies");
const QString kMatchLogAutoUpload = QStringLiteral("match_log_auto_upload");
const QString kHotkeyBindings = QStringLiteral("hotkey_bindings");
const QString kUiScale = QStringLiteral("ui_scale");
// "cache_box"
const QString kPosthogDistinctId = QStringLiteral("posthog_distinct_id");
const QString kMentorVolume = QStringLiteral("mentor_volume");
const QString kWelcomeTourCompleted = QStringLiteral("welcome_tour_completed");
const QString kWelcomeTourSessionEndSeen = QStringLiteral("welcome_tour_session_end_seen");
const QString kWelcomeTourPausedAtSessionEnd = QStringLiteral("welcome_tour_paused_at_session_end");
const QString kWelcomeTourMode = QStringLiteral("welcome_tour_mode");
// "eula_box"
const QString kEulaAcceptedPrefix = QStringLiteral("eula_accepted_");
// The Steam id is appended, so each account has its own mark: id 123 is stored under
// "signup_complete_123".
const QString kSignupCompletePrefix = QStringLiteral("signup_complete_");
const QString kTelemetrySelected = QStringLiteral("telemetry_selected");
// "auth_box"
const QString kSteamId = QStringLiteral("steam_id");
const QString kFirebaseUid = QStringLiteral("firebase_uid");
// This key and the next are read and purged here but not written.
const QString kApiKey = QStringLiteral("api_key");
const QString kFirebaseToken = QStringLiteral("firebase_token");

// getHotkeyBindings() takes over these keys and drops others.
constexpr std::array<const char *, 5> kHotkeyRoles = { "1", "2", "3", "4", "5" };

} // namespace

// Touches no files; that starts in initialize().
StorageService::StorageService(QString folder, Clock &clock, ErrorReporter *reporter)
    : m_folder(std::move(folder)), m_clock(clock), m_reporter(reporter)
{ }

StorageService::~StorageService()
{
    // Checked so that destroying one service does not uninstall another that was set after it.
    if (g_instance == this)
        g_instance = nullptr;
}

QString StorageService::storageErrorReason(const QString &where)
{
    // "StorageService.cacheString" becomes "Box Storage Error - StorageService.cacheString".
    return QLatin1String(kStorageErrorPrefix) + where;
}

StorageService &StorageService::instance()
{
    // qFatal() ends the process, so the dereference below is not reached with a null pointer.
    if (!g_instance)
        qFatal("StorageService::instance(): the composition root has not installed the storage service");
    return *g_instance;
}

void StorageService::setInstance(StorageService *service)
{
    g_instance = service;
}

// Can be called again after a failure: the lock, the store and the boxes opened so far are kept,
// and openBox() gives back those already open.
QCoro::Task<> StorageService::initialize()
{
    if (m_initialized)
        co_return;
    qCDebug(lcStorage).noquote() << "[Storage] Opening the box store in" << m_folder;
    // Taken before any box is opened, so a second process stops here without touching the box
    // files.
    acquireSingleInstanceLock();
    if (!m_store)
        m_store = std::make_unique<BoxStore>(m_folder);
    // m_boxes is indexed by BoxId, so kBoxNames must follow the order of that enum. The pointers
    // stay valid because the store keeps its boxes until it is destroyed.
    for (size_t i = 0; i < kBoxNames.size(); ++i)
        m_boxes[i] = &m_store->openBox(QString::fromLatin1(kBoxNames[i]));
    // Set last, since the accessors take this flag to mean that m_boxes is filled.
    m_initialized = true;
}

void StorageService::acquireSingleInstanceLock()
{
    if (m_instanceLock)
        return;
    // The lock file lies in this folder, so the folder has to exist first.
    if (!QDir().mkpath(m_folder))
        throw BoxException(QStringLiteral("Cannot create the application-support folder ") + m_folder);
    // Kept local until acquired: a failed attempt leaves m_instanceLock empty, and a later call
    // tries again.
    auto lock = std::make_unique<native::FileLock>();
    const QString path = m_folder + QLatin1Char('/') + QLatin1String(kLockFileName);
    switch (lock->tryLock(QDir::toNativeSeparators(path).toStdString())) {
    case native::FileLock::Status::Acquired:
        // Held, and never released, until the process ends.
        m_instanceLock = std::move(lock);
        return;
    // Has its own exception type, so callers can tell a running instance from a lock that could
    // not be tried.
    case native::FileLock::Status::HeldElsewhere:
        throw StorageLockException(QLatin1String(kLockFileName), 1, lock->lastError());
    case native::FileLock::Status::Failed:
        throw BoxException(QStringLiteral("Cannot lock ") + path, lock->lastError());
    }
}

// Runs a synchronous write and gives true when it succeeds. A std::exception is logged and
// reported, then rethrown or turned into false, depending on onFailure. Anything checked or
// computed before this call is outside the guard, so its exceptions go unreported.
template<typename Write>
QCoro::Task<bool> StorageService::guarded(const char *method, OnFailure onFailure, Write write, QString cacheKey)
{
    std::exception_ptr error;
    QString message;
    try {
        write();
        co_return true;
    } catch (const std::exception &e) {
        // C++ allows no co_await inside a catch handler, so the exception is kept and reported
        // after it.
        error = std::current_exception();
        message = QString::fromUtf8(e.what());
    }
    // Awaited before the rethrow, so the caller sees the failure only once the report has
    // finished.
    co_await report(message, QString::fromLatin1(method), cacheKey);
    if (onFailure == OnFailure::Rethrow)
        std::rethrow_exception(error);
    co_return false;
}

// Gives false both when the store is not open, which is not reported, and when a write failed
// under OnFailure::Complete. Key and value are taken by value so that they live in this
// coroutine's frame, which the lambda refers to.
QCoro::Task<bool> StorageService::guardedPut(
    const char *method, OnFailure onFailure, BoxId id, QString key, BoxValue value, QString cacheKey)
{
    if (!m_initialized)
        co_return false;
    co_return co_await guarded(
        method, onFailure, [&] { box(id)->put(key, value); }, cacheKey);
}

QCoro::Task<bool> StorageService::guardedRemove(
    const char *method, OnFailure onFailure, BoxId id, QString key, QString cacheKey)
{
    if (!m_initialized)
        co_return false;
    co_return co_await guarded(
        method, onFailure, [&] { box(id)->remove(key); }, cacheKey);
}

// Takes its arguments by value because reportDetached() lets the task outlive the caller's
// strings.
QCoro::Task<> StorageService::report(QString error, QString method, QString cacheKey) const
{
    qCWarning(lcStorage).noquote() << "[Storage]" << method << "failed:" << error;
    if (!m_reporter)
        co_return;
    // A null string means no key was given; an empty but non-null key is still recorded.
    if (!cacheKey.isNull())
        m_reporter->setCustomKey(QStringLiteral("cache_key"), cacheKey);
    co_await m_reporter->recordError(error, QString(), storageErrorReason(QStringLiteral("StorageService.") + method));
}

// For the const readers, which return plain values and so cannot await a report.
void StorageService::reportDetached(const QString &error, const char *method, const QString &cacheKey) const
{
    // A task let go of keeps running to its end.
    runDetached(report(error, QString::fromLatin1(method), cacheKey), QStringLiteral("storage error report"),
        DetachedReport::logOnly);
}

// Throws where the typed accessors would fall back to a default, since a reference has no empty
// form. The store keeps ownership of the box.
Box &StorageService::rawBox(BoxId id) const
{
    if (!m_initialized)
        throw StorageNotInitializedException(
            "StorageService: the box " + std::string(kBoxNames[id]) + " is not open; call initialize() first.");
    return *m_boxes[id];
}

// This box and the two below are handed out as they are: writes made through them bypass
// guarded(), so their failures are neither reported nor swallowed here.
Box &StorageService::coachUpdaterBox() const
{
    return rawBox(CoachUpdaterBox);
}

Box &StorageService::updateGuardBox() const
{
    return rawBox(UpdateGuardBox);
}

Box &StorageService::updateSettingsBox() const
{
    return rawBox(UpdateSettingsBox);
}

// A closed store, a missing key, a value of another kind and an empty text all give nothing, and
// callers cannot tell them apart.
std::optional<QString> StorageService::nonEmptyText(BoxId id, const QString &key) const
{
    if (!m_initialized)
        return std::nullopt;
    const auto text = box(id)->get(key).asText();
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

bool StorageService::isTrue(BoxId id, const QString &key) const
{
    // A missing or non-bool value reads as an empty optional, which is unequal to true, so only a
    // stored true counts.
    return m_initialized && box(id)->get(key).asBool() == true;
}

// --- "gsi_box" ---

QCoro::Task<bool> StorageService::setGsiAuthToken(const QString &token)
{
    // With OnFailure::Complete a failed write shows up as false, not as an exception.
    co_return co_await guardedPut("setGsiAuthToken", OnFailure::Complete, GsiBox, kGsiAuthToken, token);
}

std::optional<QString> StorageService::gsiAuthToken() const
{
    return nonEmptyText(GsiBox, kGsiAuthToken);
}

QCoro::Task<> StorageService::markGsiConfigured(const QString &configPath, const QString &dotaInstallPath)
{
    if (!m_initialized)
        co_return;
    // Local time with milliseconds and no zone offset in the text.
    const QString setupDate = m_clock.now().toLocalTime().toString(Qt::ISODateWithMs);
    // These are separate puts, and an exception skips the remaining ones. isGsiConfigured()
    // therefore does not rely on the flag alone.
    co_await guarded("markGsiConfigured", OnFailure::Rethrow, [&] {
        Box *gsi = box(GsiBox);
        gsi->put(kGsiConfigured, true);
        gsi->put(kDotaInstallPath, dotaInstallPath);
        gsi->put(kGsiConfigPath, configPath);
        gsi->put(kGsiSetupDate, setupDate);
    });
}

bool StorageService::isGsiConfigured() const
{
    if (!isTrue(GsiBox, kGsiConfigured))
        return false;
    const auto path = gsiConfigPath();
    // The file is checked on each call, so a config deleted after setup counts as not configured;
    // a folder at that path does not count either.
    return path && QFileInfo(*path).isFile();
}

std::optional<QString> StorageService::gsiConfigPath() const
{
    return nonEmptyText(GsiBox, kGsiConfigPath);
}

std::optional<QString> StorageService::dotaInstallPath() const
{
    return nonEmptyText(GsiBox, kDotaInstallPath);
}

std::optional<QString> StorageService::getGsiSetupDate() const
{
    return nonEmptyText(GsiBox, kGsiSetupDate);
}

bool StorageService::autoHideDuringMatches() const
{
    // On by default: a closed store, a missing key or a non-bool value gives true, and only a
    // stored false turns it off.
    return !m_initialized || box(GsiBox)->get(kAutoHideDuringMatches).asBool().value_or(true);
}

QCoro::Task<> StorageService::setAutoHideDuringMatches(bool enabled)
{
    co_await guardedPut("setAutoHideDuringMatches", OnFailure::Rethrow, GsiBox, kAutoHideDuringMatches, enabled);
}

bool StorageService::coachInBotLobbies() const
{
    // Off unless true is stored, the opposite default to autoHideDuringMatches().
    return isTrue(GsiBox, kCoachInBotLobbies);
}

QCoro::Task<> StorageService::setCoachInBotLobbies(bool enabled)
{
    co_await guardedPut("setCoachInBotLobbies", OnFailure::Rethrow, GsiBox, kCoachInBotLobbies, enabled);
}

bool StorageService::matchLogAutoUpload() const
{
    // Also on by default, so before initialize() this gives true even if the user stored false.
    return !m_initialized || box(GsiBox)->get(kMatchLogAutoUpload).asBool().value_or(true);
}

QCoro::Task<> StorageService::setMatchLogAutoUpload(bool enabled)
{
    co_await guardedPut("setMatchLogAutoUpload", OnFailure::Rethrow, GsiBox, kMatchLogAutoUpload, enabled);
}

QCoro::Task<> StorageService::clearMatchLogAutoUpload()
{
    // Removing the key brings back the default of true, which storing false would not.
    co_await guardedRemove("clearMatchLogAutoUpload", OnFailure::Complete, GsiBox, kMatchLogAutoUpload);
}

// Gives the bindings by role, or nothing when none are stored or the text is unusable. A valid
// document without usable roles gives an empty object instead.
std::optional<Json> StorageService::getHotkeyBindings() const
{
    if (!m_initialized)
        return std::nullopt;
    const BoxValue stored = box(GsiBox)->get(kHotkeyBindings);
    if (stored.isNull())
        return std::nullopt;
    const auto text = stored.asText();
    // An empty text counts as nothing stored and is not reported.
    if (text && text->isEmpty())
        return std::nullopt;
    // A stored value that is not text also ends up without a document, so it is reported like
    // broken JSON.
    const auto document = text ? parseJson(text->toUtf8()) : std::nullopt;
    if (!document || !document->is_object()) {
        reportDetached(QStringLiteral("The stored hotkey bindings are not a JSON object."), "getHotkeyBindings");
        return std::nullopt;
    }
    const Json &roles = jsonAt(*document, "hotkey_bindings");
    Json out = Json::object();
    // With objects under "1" and "6" and a null under "2", the result holds only "1".
    for (const char *role : kHotkeyRoles) {
        const Json &binding = jsonAt(roles, role);
        if (binding.is_object())
            out[role] = binding;
    }
    return out;
}

QCoro::Task<> StorageService::saveHotkeyBindings(const Json &roles)
{
    if (!m_initialized)
        co_return;
    // The roles are wrapped in an outer object that getHotkeyBindings() unwraps; both sides must
    // use the same name. Roles are stored unfiltered, as the selection happens on reading.
    const QString text = QString::fromUtf8(toCompactJson(Json { { "hotkey_bindings", roles } }));
    co_await guarded("saveHotkeyBindings", OnFailure::Rethrow, [&] { box(GsiBox)->put(kHotkeyBindings, text); });
}

std::optional<double> StorageService::uiScale() const
{
    if (!m_initialized)
        return std::nullopt;
    // An integer is accepted as well, so a stored 1 reads as 1.0. Zero, negative and non-finite
    // values count as not set.
    const auto scale = box(GsiBox)->get(kUiScale).asDouble();
    if (!scale || !std::isfinite(*scale) || *scale <= 0)
        return std::nullopt;
    return scale;
}

QCoro::Task<> StorageService::setUiScale(std::optional<double> scale)
{
    if (!m_initialized)
        co_return;
    // No scale removes the key, after which uiScale() gives nothing. The value is not checked
    // here; uiScale() does that on reading.
    co_await guarded("setUiScale", OnFailure::Rethrow, [&] {
        if (scale)
            box(GsiBox)->put(kUiScale, *scale);
        else
            box(GsiBox)->remove(kUiScale);
    });
}

// --- "cache_box" ---

QCoro::Task<> StorageService::cacheString(const QString &key, const QString &text)
{
    // The key is passed twice: once to address the entry and once to name it in a failure report.
    co_await guardedPut("cacheString", OnFailure::Rethrow, CacheBox, key, text, key);
}

// Prepares the entry on a pool thread and puts it into the box after resuming, so the worker never
// touches the box. The put happens when preparation ends: a cacheString() for the same key made in
// the meantime is overwritten by this older call.
QCoro::Task<> StorageService::cacheLargeString(QString key, QString text)
{
    if (!m_initialized)
        co_return;
    using Prepared = std::variant<Box::PreparedPut, QString>;
    // Started apart from its co_await: this compiler destroys the
    // temporaries of a co_await expression twice.
    QFuture<Prepared> preparing = QtConcurrent::run([key, text]() -> Prepared {
        // The error travels back as a text, so the future yields a plain result either way.
        try {
            return Box::prepare(key, text);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    });
    const Prepared prepared = co_await preparing;
    co_await guarded(
        "cacheString", OnFailure::Rethrow,
        [&] {
            // Thrown again inside the guard, so a failed preparation is reported and rethrown just
            // like a failed write.
            if (const auto *error = std::get_if<QString>(&prepared))
                throw BoxException(*error);
            box(CacheBox)->put(std::get<Box::PreparedPut>(prepared));
        },
        key);
}

// A failed read and a value that is not text are reported and then treated as a miss; a missing
// key is a silent miss.
std::optional<QString> StorageService::getCachedString(const QString &key) const
{
    if (!m_initialized)
        return std::nullopt;
    BoxValue stored;
    try {
        // A large cached text is read back from the box's log here.
        stored = box(CacheBox)->load(key);
    } catch (const BoxException &e) {
        reportDetached(QString::fromUtf8(e.what()), "getCachedString", key);
        return std::nullopt;
    }
    if (stored.isNull())
        return std::nullopt;
    // An empty text is a hit here, unlike in nonEmptyText().
    if (const auto text = stored.asText())
        return text;
    reportDetached(QStringLiteral("The cached value is not a text."), "getCachedString", key);
    return std::nullopt;
}

QCoro::Task<> StorageService::removeCached(const QString &key)
{
    co_await guardedRemove("removeCached", OnFailure::Complete, CacheBox, key, key);
}

// Empties the whole box, so the welcome tour state and the other keys kept in "cache_box" go with
// the cached texts.
QCoro::Task<> StorageService::clearCache()
{
    if (m_initialized)
        co_await guarded("clearCache", OnFailure::Rethrow, [&] { box(CacheBox)->clear(); });
}

bool StorageService::isWelcomeTourCompleted() const
{
    return isTrue(CacheBox, kWelcomeTourCompleted);
}

QCoro::Task<> StorageService::setWelcomeTourCompleted(bool value)
{
    co_await guardedPut("setWelcomeTourCompleted", OnFailure::Rethrow, CacheBox, kWelcomeTourCompleted, value);
}

bool StorageService::isWelcomeTourSessionEndSeen() const
{
    return isTrue(CacheBox, kWelcomeTourSessionEndSeen);
}

QCoro::Task<> StorageService::setWelcomeTourSessionEndSeen(bool value)
{
    co_await guardedPut(
        "setWelcomeTourSessionEndSeen", OnFailure::Rethrow, CacheBox, kWelcomeTourSessionEndSeen, value);
}

bool StorageService::isWelcomeTourPausedAtSessionEnd() const
{
    return isTrue(CacheBox, kWelcomeTourPausedAtSessionEnd);
}

QCoro::Task<> StorageService::setWelcomeTourPausedAtSessionEnd(bool value)
{
    co_await guardedPut(
        "setWelcomeTourPausedAtSessionEnd", OnFailure::Rethrow, CacheBox, kWelcomeTourPausedAtSessionEnd, value);
}

std::optional<QString> StorageService::welcomeTourMode() const
{
    if (!m_initialized)
        return std::nullopt;
    // Gives an empty text as it stands, where nonEmptyText() would give nothing.
    return box(CacheBox)->get(kWelcomeTourMode).asText();
}

QCoro::Task<> StorageService::setWelcomeTourMode(const QString &mode)
{
    // A failure is reported but not thrown, unlike in the other welcome tour setters.
    co_await guardedPut("setWelcomeTourMode", OnFailure::Complete, CacheBox, kWelcomeTourMode, mode);
}

// --- "eula_box": no guard, failures reach the caller ---

bool StorageService::isEulaAcceptedForSteamId(const QString &steamId) const
{
    // An empty id is refused, as it would address the bare prefix, a key shared by everyone
    // without an id.
    return !steamId.isEmpty() && isTrue(EulaBox, kEulaAcceptedPrefix + steamId);
}

QCoro::Task<> StorageService::acceptEulaForSteamId(const QString &steamId)
{
    // An empty id or a closed store is skipped silently, so completion alone does not prove that
    // the mark was stored.
    if (m_initialized && !steamId.isEmpty())
        box(EulaBox)->put(kEulaAcceptedPrefix + steamId, true);
    // Makes this a coroutine: an exception from put() is held in the task and thrown where the
    // caller awaits it.
    co_return;
}

QCoro::Task<> StorageService::resetEulaForSteamId(const QString &steamId)
{
    // An empty id needs no check here, since acceptEulaForSteamId() never writes the bare prefix.
    if (m_initialized)
        box(EulaBox)->remove(kEulaAcceptedPrefix + steamId);
    co_return;
}

bool StorageService::isSignupCompleteForSteamId(const QString &steamId) const
{
    return !steamId.isEmpty() && isTrue(EulaBox, kSignupCompletePrefix + steamId);
}

QCoro::Task<> StorageService::markSignupCompleteForSteamId(const QString &steamId)
{
    // Same rules as for the EULA mark, under a separate prefix, so either can be cleared without
    // the other.
    if (m_initialized && !steamId.isEmpty())
        box(EulaBox)->put(kSignupCompletePrefix + steamId, true);
    co_return;
}

QCoro::Task<> StorageService::clearSignupCompleteForSteamId(const QString &steamId)
{
    if (m_initialized)
        box(EulaBox)->remove(kSignupCompletePrefix + steamId);
    co_return;
}

bool StorageService::isTelemetrySelected() const
{
    return isTrue(EulaBox, kTelemetrySelected);
}

QCoro::Task<> StorageService::setTelemetrySelected(bool selected)
{
    // One flag for all accounts rather than one per Steam id, and guarded, unlike the marks above.
    co_await guardedPut("setTelemetrySelected", OnFailure::Rethrow, EulaBox, kTelemetrySelected, selected);
}

QCoro::Task<> StorageService::clearTelemetrySelected()
{
    co_await guardedRemove("clearTelemetrySelected", OnFailure::Complete, EulaBox, kTelemetrySelected);
}

// --- "auth_box" ---

std::optional<QString> StorageService::getAuthSteamId() const
{
    return nonEmptyText(AuthBox, kSteamId);
}

std::optional<QString> StorageService::getAuthFirebaseUid() const
{
    return nonEmptyText(AuthBox, kFirebaseUid);
}

std::optional<QString> StorageService::legacyAuthApiKey() const
{
    return nonEmptyText(AuthBox, kApiKey);
}

std::optional<QString> StorageService::legacyAuthFirebaseToken() const
{
    return nonEmptyText(AuthBox, kFirebaseToken);
}

QCoro::Task<> StorageService::saveAuthMetadata(const QString &uid, const QString &steamId)
{
    if (!m_initialized)
        co_return;
    co_await guarded("saveAuthMetadata", OnFailure::Rethrow, [&] {
        Box *auth = box(AuthBox);
        auth->put(kSteamId, steamId);
        // An empty uid removes the stored one; otherwise the uid of an earlier account would stay
        // paired with the new Steam id.
        if (uid.isEmpty())
            auth->remove(kFirebaseUid);
        else
            auth->put(kFirebaseUid, uid);
    });
}

QCoro::Task<> StorageService::purgeLegacyAuthSecrets()
{
    if (!m_initialized)
        co_return;
    // Rethrows, so the caller learns that the secrets may still be on disk.
    co_await guarded("purgeLegacyAuthSecrets", OnFailure::Rethrow, [&] {
        Box *auth = box(AuthBox);
        auth->removeAll({ kApiKey, kFirebaseToken });
        // Always: the deleted secrets must not stay readable in the log.
        auth->compact();
    });
}

// Ends the session in steps: the auth box, the telemetry choice, then the cache, from which two
// values are carried over. Storage failures are reported and do not reach the caller as
// exceptions.
QCoro::Task<> StorageService::clearAuthSession()
{
    if (!m_initialized)
        co_return;
    // Clearing and compacting count as one step: if either fails, the telemetry choice and the
    // cache are left as they are.
    const bool authCleared = co_await guarded("clearAuthSession", OnFailure::Complete, [&] {
        box(AuthBox)->clear();
        box(AuthBox)->compact();
    });
    if (!authCleared)
        co_return;
    // A failure here is reported, and the cache is still cleared.
    co_await clearTelemetrySelected();

    // Both must be read before clearCache(), which deletes them. Only non-empty texts are carried
    // over.
    const auto distinctId = nonEmptyText(CacheBox, kPosthogDistinctId);
    const auto mentorVolume = nonEmptyText(CacheBox, kMentorVolume);
    std::optional<QString> failure;
    // clearCache() rethrows, so its exception is caught here; the report has to wait until after
    // the handler because it is awaited.
    try {
        co_await clearCache();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        // clearCache() has already reported this under its own name; this report adds the sign-out
        // as the place. Nothing is put back, as the clear did not succeed.
        co_await report(*failure, QStringLiteral("clearAuthSession"));
        co_return;
    }
    co_await guarded("clearAuthSession", OnFailure::Complete, [&] {
        // A value that was missing before stays missing rather than being stored as an empty text.
        if (distinctId)
            box(CacheBox)->put(kPosthogDistinctId, *distinctId);
        if (mentorVolume)
            box(CacheBox)->put(kMentorVolume, *mentorVolume);
    });
}

} // namespace quorvalis
