#pragma once

// The coach's run-time controls as the application calls them: watcher
// status, player info, the game's key bindings, voice, volume, speech on/off,
// previews, the role override and the hotkeys. Every call has a limit and
// turns each failure (no answer, another status, a body it cannot read) into
// its own failure answer; only setVolume and setVoice raise, because their
// callers decide what a failed change means. The role, volume and hotkeys
// sent are remembered so a respawned coach can be given them again.

#include "core/services/coach/link/coach_http_client.h"
#include "core/utils/json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace quorvalis {

// One key binding of the game as the coach read it from the game's files.
struct DotaBinding
{
    QString action;
    QString key; // lower case
    std::optional<QString> modifier; // lower case

    bool operator==(const DotaBinding &other) const = default;
};

// A change the coach did not take (another status than 200).
class CoachControlError : public std::runtime_error
{
public:
    CoachControlError(const char *path, int status);
    int status() const { return m_status; }
    QString toString() const { return QString::fromUtf8(what()); }

private:
    int m_status;
};

class CoachControlApi : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        static constexpr std::chrono::milliseconds watcherStatus { 5000 };
        static constexpr std::chrono::milliseconds playerInfo { 3000 };
        static constexpr std::chrono::milliseconds dotaKeybinds { 5000 };
        static constexpr std::chrono::milliseconds voice { 5000 };
        static constexpr std::chrono::milliseconds voiceList { 10000 };
        static constexpr std::chrono::milliseconds ttsStatus { 5000 };
        static constexpr std::chrono::milliseconds volumeGet { 5000 };
        static constexpr std::chrono::milliseconds volumeSet { 3000 };
        static constexpr std::chrono::milliseconds voiceSet { 5000 };
        static constexpr std::chrono::milliseconds voiceSample { 10000 };
        static constexpr std::chrono::milliseconds ttsToggle { 5000 };
        static constexpr std::chrono::milliseconds calloutPreview { 5000 };
        static constexpr std::chrono::milliseconds roleOverride { 3000 };
        static constexpr std::chrono::milliseconds hotkeyConfig { 5000 };
    };

    struct Dependencies
    {
        // CoachHttpClient::instance() when null.
        CoachHttpClient *client = nullptr;
        // Any reply from the coach, whatever its status (the watchdog's
        // evidence that the coach answers).
        std::function<void()> noteContact;
        // The watcher's "voice_warmup" member, or none to clear the progress.
        std::function<void(const std::optional<Json> &)> noteVoiceWarmup;
        // Debug console; qDebug when unset.
        std::function<void(const QString &)> debug;
    };

    explicit CoachControlApi(Dependencies dependencies, QObject *parent = nullptr);
    ~CoachControlApi() override;

    // The instance the composition root created; null before and after.
    static CoachControlApi *instance();

    QCoro::Task<bool> getWatcherDotaDetected();
    QCoro::Task<std::optional<Json>> getPlayerInfo();
    QCoro::Task<std::optional<QList<DotaBinding>>> getDotaKeybinds();
    QCoro::Task<std::optional<QString>> getVoice();
    QCoro::Task<std::optional<Json>> getVoiceList();
    QCoro::Task<std::optional<bool>> isTTSEnabled();
    QCoro::Task<std::optional<int>> getVolume();
    // Raise HttpClientError or CoachControlError.
    QCoro::Task<> setVolume(int volume);
    QCoro::Task<> setVoice(QString voice);
    QCoro::Task<bool> previewVoice(QString voice);
    // The speech state the coach reports after taking the change (the one
    // asked for when its answer does not say); none when it did not take it.
    QCoro::Task<std::optional<bool>> toggleTTS(bool enabled);
    QCoro::Task<bool> previewCallout(QString text);
    QCoro::Task<bool> callRoleOverride(QString role);
    // For callers without a reference (the global role hotkeys); false when
    // no instance exists.
    static QCoro::Task<bool> callRoleOverrideStatic(QString role);
    // `bindings` is the bindings model's own JSON form: binding name to
    // {"modifiers", "key"}.
    QCoro::Task<bool> pushHotkeyConfig(Json bindings);

    // What a respawned coach is given again.
    const std::optional<QString> &rememberedRole() const { return m_role; }
    const std::optional<int> &rememberedVolume() const { return m_volume; }
    const std::optional<Json> &rememberedHotkeys() const { return m_hotkeys; }
    void forgetRemembered();

private:
    // The 200 reply's JSON object; none for another status, and none with
    // `errorLine` and the reason logged (when given) on a failure.
    QCoro::Task<std::optional<Json>> getObject(const char *path, std::chrono::milliseconds limit, QString errorLine);
    void print(const QString &line) const;
    void contact() const;
    void voiceWarmup(const std::optional<Json> &value) const;
    CoachHttpClient &client() const;

    Dependencies m_deps;
    std::optional<QString> m_role;
    std::optional<int> m_volume;
    std::optional<Json> m_hotkeys;
};

// The "/dota_keybinds" reply read into bindings: an empty list when the coach
// found no configuration ("source" "not_found") or gives no list; throws
// std::invalid_argument on a malformed entry.
QList<DotaBinding> parseDotaKeybinds(const Json &reply);

} // namespace quorvalis
