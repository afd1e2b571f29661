/*
 * Wraps the coach's local HTTP endpoints in coroutines, one per control action. Most calls turn a
 * failure into nullopt or false and may log it, while setVolume() and setVoice() throw, so their
 * callers must handle errors. Reads mostly go through getObject(), which accepts only a 200 reply
 * with a JSON object. The last volume, role and hotkeys are remembered in members until
 * forgetRemembered() clears them. As the object may be destroyed while a request is pending,
 * coroutines that use it after a wait hold a QPointer and check it first.
 */
#include "core/services/coach/link/coach_control_api.h"

#include "core/services/coach/supervision/coach_ports.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtDebug>

#include <limits>

namespace quorvalis {

namespace {

// The most recently constructed object, or null. It is a plain pointer that owns nothing.
CoachControlApi *s_instance = nullptr;

QUrl at(const char *path)
{
    return CoachHttpClient::coachUrl(QString::fromLatin1(path));
}

// A 200 whose body is a JSON object; anything else is an error with the
// reason, as every control call reads its fields from such an object.
Json objectOf(const CoachReply &reply)
{
    std::optional<Json> body = reply.jsonObject();
    if (!body)
        throw std::invalid_argument("FormatException: the reply is not a JSON object");
    return std::move(*body);
}

// Lowercases a binding's text. For null, an optional field gives nullopt and a required one gives
// an empty text, so with optional set to false the result always holds a value.
std::optional<QString> lowerText(const Json &entry, std::string_view key, bool optional)
{
    const Json &value = jsonAt(entry, key);
    if (value.is_null())
        return optional ? std::nullopt : std::optional<QString>(QString());
    if (!value.is_string())
        throw std::invalid_argument("FormatException: a binding's " + std::string(key) + " is not a text");
    return toQString(value.get<std::string>()).toLower();
}

// A one-member body. Built outside the coroutines: GCC 12 cannot keep a
// braced initialiser of literals inside a co_await expression.
Json member(const char *key, Json value)
{
    Json body = Json::object();
    body[key] = std::move(value);
    return body;
}

} // namespace

// The message reads like "/volume_set answered 503"; the status is also kept as a number for
// callers that branch on it.
CoachControlError::CoachControlError(const char *path, int status)
    : std::runtime_error(std::string(path) + " answered " + std::to_string(status)), m_status(status)
{ }

// A source of "not_found" or a missing list is a normal answer and gives an empty list. A
// malformed entry throws and so rejects the whole reply, not just that binding.
QList<DotaBinding> parseDotaKeybinds(const Json &reply)
{
    if (jsonAt(reply, "source") == Json("not_found"))
        return {};
    const Json &list = jsonAt(reply, "bindings_with_modifiers");
    if (!list.is_array())
        return {};
    QList<DotaBinding> bindings;
    for (const Json &entry : list) {
        if (!entry.is_object())
            throw std::invalid_argument("FormatException: a binding is not an object");
        const Json &action = jsonAt(entry, "action");
        if (!action.is_null() && !action.is_string())
            throw std::invalid_argument("FormatException: a binding's action is not a text");
        DotaBinding binding;
        // A null action is kept as an empty text. The entry {"action": null, "key": "Q",
        // "modifier": null} becomes an empty action, the key "q" and no modifier.
        binding.action = action.is_string() ? toQString(action.get<std::string>()) : QString();
        // The dereference relies on lowerText() never returning nullopt for a required field.
        binding.key = *lowerText(entry, "key", false);
        binding.modifier = lowerText(entry, "modifier", true);
        bindings.append(std::move(binding));
    }
    return bindings;
}

CoachControlApi::CoachControlApi(Dependencies dependencies, QObject *parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    s_instance = this;
}

CoachControlApi::~CoachControlApi()
{
    // A newer object may already have taken the slot, and destroying the older one must not clear
    // it.
    if (s_instance == this)
        s_instance = nullptr;
}

CoachControlApi *CoachControlApi::instance()
{
    return s_instance;
}

void CoachControlApi::print(const QString &line) const
{
    if (m_deps.debug)
        m_deps.debug(line);
    else
        qDebug().noquote() << line;
}

void CoachControlApi::contact() const
{
    if (m_deps.noteContact)
        m_deps.noteContact();
}

void CoachControlApi::voiceWarmup(const std::optional<Json> &value) const
{
    if (m_deps.noteVoiceWarmup)
        m_deps.noteVoiceWarmup(value);
}

// The injected client takes precedence over the shared one. With neither, this throws; the calls
// below that evaluate it inside their try block report that like a failed request, while
// setVolume() and setVoice() pass it on.
CoachHttpClient &CoachControlApi::client() const
{
    CoachHttpClient *client = m_deps.client ? m_deps.client : CoachHttpClient::instance();
    if (!client)
        throw std::logic_error("no coach control client");
    return *client;
}

// Clears only the values held here and sends nothing to the coach.
void CoachControlApi::forgetRemembered()
{
    m_role.reset();
    m_volume.reset();
    m_hotkeys.reset();
}

// Besides its answer, this call reports contact and the voice warm-up state through the callbacks.
// The warm-up is reset to nullopt on a bad status or an error, so no stale state remains after a
// failed poll.
QCoro::Task<bool> CoachControlApi::getWatcherDotaDetected()
{
    QPointer<CoachControlApi> self(this);
    try {
        const CoachReply reply = co_await client().get(at("/watcher_status"), Limits::watcherStatus);
        if (!self)
            co_return false;
        // A reply of whatever status proves that the coach is reachable, so contact is noted
        // before the status is checked.
        contact();
        if (reply.status != 200) {
            voiceWarmup(std::nullopt);
            co_return false;
        }
        // Parsed first because objectOf() throws on a body that is not an object; such a body
        // never reaches noteReadyBody().
        const Json body = objectOf(reply);
        CoachLocalAuth::instance().noteReadyBody(QJsonDocument::fromJson(reply.body).object());
        const Json &warmup = jsonAt(body, "voice_warmup");
        voiceWarmup(warmup.is_null() ? std::nullopt : std::optional<Json>(warmup));
        // Only a JSON true counts; a missing field or a text such as "true" gives false.
        co_return jsonAt(body, "dota_detected") == Json(true);
    } catch (...) {
        if (!self)
            co_return false;
        print(QStringLiteral("[Backend] getWatcherDotaDetected error: ") + coachErrorText(std::current_exception()));
        voiceWarmup(std::nullopt);
    }
    co_return false;
}

// A refused status gives nullopt without a log line, while an exception is logged under errorLine,
// or not at all if that is empty. The path is kept as a bare pointer across the wait, so it must
// outlive the call, as the string literals passed here do.
QCoro::Task<std::optional<Json>> CoachControlApi::getObject(
    const char *path, std::chrono::milliseconds limit, QString errorLine)
{
    QPointer<CoachControlApi> self(this);
    try {
        const CoachReply reply = co_await client().get(at(path), limit);
        if (reply.status != 200)
            co_return std::nullopt;
        co_return objectOf(reply);
    } catch (...) {
        if (self && !errorLine.isEmpty())
            print(errorLine + coachErrorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> CoachControlApi::getPlayerInfo()
{
    // Returns the inner task directly, as nothing is done with the reply here.
    return getObject("/player_info", Limits::playerInfo, QStringLiteral("Failed to get player info: "));
}

QCoro::Task<std::optional<QList<DotaBinding>>> CoachControlApi::getDotaKeybinds()
{
    const QString errorLine = QStringLiteral("[Backend] getDotaKeybinds error: ");
    QPointer<CoachControlApi> self(this);
    const std::optional<Json> body = co_await getObject("/dota_keybinds", Limits::dotaKeybinds, errorLine);
    // getObject() also gives nullopt when this object is gone, but a body can arrive after its
    // destruction, and print() below needs the object.
    if (!body || !self)
        co_return std::nullopt;
    try {
        // An empty list means that the coach reported no bindings; nullopt means that the request
        // or the parsing failed.
        co_return parseDotaKeybinds(*body);
    } catch (...) {
        print(errorLine + coachErrorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> CoachControlApi::getVoice()
{
    // The empty error line keeps failures silent. No QPointer is needed because nothing of this
    // object is used after the wait.
    const std::optional<Json> body = co_await getObject("/voice_get", Limits::voice, QString());
    co_return body ? asString(jsonAt(*body, "voice")) : std::nullopt;
}

QCoro::Task<std::optional<Json>> CoachControlApi::getVoiceList()
{
    return getObject("/voice_list", Limits::voiceList, QStringLiteral("Failed to get voice list: "));
}

QCoro::Task<std::optional<bool>> CoachControlApi::isTTSEnabled()
{
    const QString errorLine = QStringLiteral("[Backend] Failed to get TTS status: ");
    QPointer<CoachControlApi> self(this);
    const std::optional<Json> body = co_await getObject("/tts_status", Limits::ttsStatus, errorLine);
    if (!body || !self)
        co_return std::nullopt;
    // Tells an unusable reply from a false one: a value that is not a truth value is logged and
    // returned as nullopt.
    const std::optional<bool> enabled = asBool(jsonAt(*body, "enabled"));
    if (!enabled)
        print(errorLine + QStringLiteral("FormatException: \"enabled\" is not a truth value"));
    co_return enabled;
}

QCoro::Task<std::optional<int>> CoachControlApi::getVolume()
{
    const std::optional<Json> body = co_await getObject("/volume_get", Limits::volumeGet, QString());
    if (!body)
        co_return std::nullopt;
    const Json &volume = jsonAt(*body, "volume");
    // The range is checked before narrowing: 3000000000 fits a qint64 but not an int, so it gives
    // nullopt. A fractional number or a text does too.
    if (volume.is_number_integer() && volume.get<qint64>() >= std::numeric_limits<int>::min()
        && volume.get<qint64>() <= std::numeric_limits<int>::max())
        co_return int(volume.get<qint64>());
    co_return std::nullopt;
}

QCoro::Task<> CoachControlApi::setVolume(int volume)
{
    // Remembered before the request is sent, so the wanted volume stays in m_volume even if the
    // call then throws.
    m_volume = volume;
    const CoachReply reply = co_await client().postJson(at("/volume_set"), member("volume", volume), Limits::volumeSet);
    // A refused change is a failure the caller hears of, never a success.
    if (reply.status != 200)
        throw CoachControlError("/volume_set", reply.status);
}

// Errors from the request itself also reach the caller, as there is no try block here. Nothing is
// remembered for the voice.
QCoro::Task<> CoachControlApi::setVoice(QString voice)
{
    const CoachReply reply
        = co_await client().postJson(at("/voice_set"), member("voice", toStdString(voice)), Limits::voiceSet);
    if (reply.status != 200)
        throw CoachControlError("/voice_set", reply.status);
}

QCoro::Task<bool> CoachControlApi::previewVoice(QString voice)
{
    QPointer<CoachControlApi> self(this);
    try {
        const CoachReply reply
            = co_await client().postJson(at("/voice_sample"), member("voice", toStdString(voice)), Limits::voiceSample);
        // The status alone decides; the body is not read.
        co_return reply.status == 200;
    } catch (...) {
        if (self)
            print(QStringLiteral("[Backend] voice preview error: ") + coachErrorText(std::current_exception()));
    }
    co_return false;
}

// Returns the state after the call, or nullopt if it could not be changed or the reply was not a
// JSON object.
QCoro::Task<std::optional<bool>> CoachControlApi::toggleTTS(bool enabled)
{
    QPointer<CoachControlApi> self(this);
    try {
        const CoachReply reply
            = co_await client().postJson(at("/tts_toggle"), member("enabled", enabled), Limits::ttsToggle);
        if (!self)
            co_return std::nullopt;
        if (reply.status != 200) {
            print(QStringLiteral("[Backend] TTS toggle failed: %1").arg(reply.status));
            co_return std::nullopt;
        }
        const Json body = objectOf(reply);
        print(
            QStringLiteral("[Backend] TTS toggle response: ") + asString(jsonAt(body, "message")).value_or(QString()));
        // The coach's own answer wins over the request: asking for true and receiving "enabled":
        // false returns false. Only when the reply has no usable value is the requested one
        // assumed.
        co_return std::optional<bool>(asBool(jsonAt(body, "enabled")).value_or(enabled));
    } catch (...) {
        if (self)
            print(QStringLiteral("[Backend] TTS toggle error: ") + coachErrorText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> CoachControlApi::previewCallout(QString text)
{
    QPointer<CoachControlApi> self(this);
    try {
        const CoachReply reply = co_await client().postJson(
            at("/callout_preview"), member("text", toStdString(text)), Limits::calloutPreview);
        co_return reply.status == 200;
    } catch (...) {
        if (self)
            print(QStringLiteral("[Backend] callout preview error: ") + coachErrorText(std::current_exception()));
    }
    co_return false;
}

// Success needs both a 200 and a status of "success" in the body, since the coach can answer 200
// and still decline.
QCoro::Task<bool> CoachControlApi::callRoleOverride(QString role)
{
    QPointer<CoachControlApi> self(this);
    try {
        const CoachReply reply
            = co_await client().postJson(at("/role_override"), member("role", toStdString(role)), Limits::roleOverride);
        if (!self)
            co_return false;
        if (reply.status != 200) {
            print(QStringLiteral("[Backend] callRoleOverride non-200: %1").arg(reply.status));
            co_return false;
        }
        // The parsed object is a temporary that lives until the end of this condition, so the
        // value taken from it must be compared here and not kept by reference.
        if (jsonAt(objectOf(reply), "status") != Json("success"))
            co_return false;
        // Unlike the volume and the hotkeys, the role is remembered only once the coach has
        // accepted it.
        m_role = role;
        co_return true;
    } catch (...) {
        if (self)
            print(QStringLiteral("[Backend] callRoleOverride error: ") + coachErrorText(std::current_exception()));
    }
    co_return false;
}

// For callers that hold no object: it uses the current instance, and gives false if there is none.
QCoro::Task<bool> CoachControlApi::callRoleOverrideStatic(QString role)
{
    CoachControlApi *api = instance();
    if (!api)
        co_return false;
    co_return co_await api->callRoleOverride(std::move(role));
}

QCoro::Task<bool> CoachControlApi::pushHotkeyConfig(Json bindings)
{
    QPointer<CoachControlApi> self(this);
    // Copied before bindings is moved into the request below, and kept even if the push fails.
    m_hotkeys = bindings;
    try {
        const CoachReply reply = co_await client().postJson(
            at("/hotkey_config"), member("hotkey_bindings", std::move(bindings)), Limits::hotkeyConfig);
        // This endpoint confirms with "ok", not with the "success" that the role override uses. A
        // 200 without a JSON object throws in objectOf() and ends up as a logged false.
        co_return reply.status == 200 && jsonAt(objectOf(reply), "status") == Json("ok");
    } catch (...) {
        if (self)
            print(QStringLiteral("[Backend] pushHotkeyConfig error: ") + coachErrorText(std::current_exception()));
    }
    co_return false;
}

} // namespace quorvalis
