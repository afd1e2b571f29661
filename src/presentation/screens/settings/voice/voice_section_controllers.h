#pragma once

// The settings page's three voice sections: speech on or off, the coach's
// voice with a preview of each, and the voice volume. The coach owns these
// settings, so each section reads them once when shown and again whenever
// the coach turns ready while it is shown (a coach that came up after the
// page opened is never shown as having no voices); while the coach is not
// ready the sections say to launch the game and refuse changes. Each loads
// and fails on its own, and an answer that arrives after its section closed
// (or after a newer load began) changes nothing.

#include "core/utils/json.h"
#include "presentation/screens/settings/voice/voice_settings_source.h"
#include "presentation/widgets/settings/result_line_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class Clock;

// What the three sections share: readiness, loading and saving, the rule
// that makes a section interactive, and its collaborators.
class VoiceSectionController : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool coachReady READ coachReady NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool interactive READ interactive NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)

public:
    struct Collaborators
    {
        using LogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;

        QPointer<VoiceSettingsSource> source;
        LogEvent logEvent;
        // The "mentor_volume" text of the cache box, and its write.
        std::function<std::optional<QString>()> storedVolume;
        std::function<QCoro::Task<>(QString text)> storeVolume;
        // Debug console; qDebug when unset.
        std::function<void(const QString &line)> debug;
        // The system clock when null.
        Clock *clock = nullptr;
    };

    // What controllers made by the page use; start-up installs the app's.
    static void installCollaborators(Collaborators collaborators);
    static const Collaborators &installedCollaborators();

    ~VoiceSectionController() override;

    bool coachReady() const;
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    virtual bool interactive() const;
    virtual QString statusText() const = 0;
    bool isClosed() const { return m_closed; }

    // The section was built: its first load.
    Q_INVOKABLE void open();
    // The section left the page: nothing it started shows anything later.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

protected:
    VoiceSectionController(Collaborators collaborators, QObject *parent);

    // Runs with loading set; ends by calling finishLoading(generation)
    // unless the load went stale.
    virtual QCoro::Task<> load(int generation) = 0;
    // The section is closed or a newer load began.
    bool stale(int generation) const { return m_closed || generation != m_generation; }
    void finishLoading(int generation);
    void setSaving(bool saving);
    void logEvent(const QString &name, const QVariantMap &parameters) const;
    void debug(const QString &line) const;
    Clock &clock() const;
    // What the coach answered, or false when the call threw; the throw is a
    // debug line, `failure` and its message, while the section exists.
    QCoro::Task<bool> answerOrFalse(QCoro::Task<bool> call, QString failure);

    Collaborators m_c;

private:
    void startLoad();
    void sourceChanged();

    bool m_loading = true;
    bool m_saving = false;
    bool m_opened = false;
    bool m_closed = false;
    bool m_wasReady = false;
    int m_generation = 0;
};

// "Voice coaching": the coach's spoken feedback on or off.
class VoiceFeedbackSectionController : public quorvalis::VoiceSectionController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(quorvalis::ResultLineController *resultLine READ resultLine CONSTANT)

public:
    static inline const QString kLaunchText = QStringLiteral("Launch the game to turn voice coaching on or off.");
    static inline const QString kOnText = QStringLiteral("On. The coach speaks during your matches.");
    static inline const QString kOffText = QStringLiteral("Off. The coach stays silent.");
    static inline const QString kNotChangedText
        = QStringLiteral("Voice coaching was not changed. Check the coach is running and try again.");

    explicit VoiceFeedbackSectionController(QObject *parent = nullptr);
    explicit VoiceFeedbackSectionController(Collaborators collaborators, QObject *parent = nullptr);
    ~VoiceFeedbackSectionController() override;

    bool enabled() const { return m_enabled; }
    bool interactive() const override;
    QString statusText() const override;
    ResultLineController *resultLine() const { return m_resultLine; }

    // The switch was tapped: the other state, or why it cannot change now.
    Q_INVOKABLE void switchTapped();
    Q_INVOKABLE void toggle(bool enabled);

protected:
    QCoro::Task<> load(int generation) override;

private:
    QCoro::Task<> toggleTask(bool enabled);

    bool m_enabled = true;
    ResultLineController *m_resultLine = nullptr;
};

// "Voice": the coach's voice, chosen from its list, each with a preview.
class VoiceChangeSectionController : public quorvalis::VoiceSectionController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool listOpen READ listOpen NOTIFY changed)
    Q_PROPERTY(bool listShown READ listShown NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY changed)
    Q_PROPERTY(QVariantList voices READ voices NOTIFY voicesChanged)
    Q_PROPERTY(QString pendingPreviewId READ pendingPreviewId NOTIFY changed)
    Q_PROPERTY(QString failedPreviewId READ failedPreviewId NOTIFY changed)
    Q_PROPERTY(quorvalis::ResultLineController *resultLine READ resultLine CONSTANT)

public:
    static inline const QString kLaunchText = QStringLiteral("Launch the game to change the voice.");
    static inline const QString kNoVoicesText = QStringLiteral("The coach has no voices to offer yet.");
    static inline const QString kTryLaterText = QStringLiteral("Please try again later");
    static inline const QString kNotChangedText
        = QStringLiteral("The voice was not changed. Check the coach is running and try again.");
    static inline const QString kDefaultVoice = QStringLiteral("fin");
    // A coach's list is outside input: what is kept of it.
    static constexpr int kMaxVoices = 200;
    static constexpr int kMaxIdLength = 128;
    static constexpr int kMaxNameLength = 80;
    static constexpr int kMaxDescriptionLength = 240;

    struct Voice
    {
        QString id;
        QString name;
        QString description;
    };

    explicit VoiceChangeSectionController(QObject *parent = nullptr);
    explicit VoiceChangeSectionController(Collaborators collaborators, QObject *parent = nullptr);
    ~VoiceChangeSectionController() override;

    // The coach's list as shown: voices without a usable id, repeats of an
    // id and those past kMaxVoices left out; names and descriptions cut.
    static QList<Voice> voicesFrom(const QList<Json> &list);

    bool interactive() const override;
    QString statusText() const override;
    bool listOpen() const { return m_listOpen; }
    bool listShown() const { return m_listOpen && interactive(); }
    QString buttonText() const;
    QString selectedId() const { return m_selectedId; }
    // The name of the voice with `id`, the id itself when none has it.
    QString voiceName(const QString &id) const;
    // Per voice in the coach's order: {"id", "name", "description"}. It
    // changes only with the list itself, so a view's rows (and their focus)
    // outlive a choice or a preview.
    QVariantList voices() const;
    const QList<Voice> &voiceList() const { return m_voices; }
    // "" when none.
    QString pendingPreviewId() const { return m_pendingPreview.value_or(QString()); }
    QString failedPreviewId() const { return m_failedPreview.value_or(QString()); }
    ResultLineController *resultLine() const { return m_resultLine; }
    // The option to focus when the list opens: the selected voice's, the
    // first when it is not listed, -1 without voices.
    Q_INVOKABLE int focusIndex() const;

    Q_INVOKABLE void buttonTapped();
    Q_INVOKABLE void chooseVoice(const QString &id);
    Q_INVOKABLE void previewVoice(const QString &id);

Q_SIGNALS:
    // The list opened: after the next frame the view moves the keyboard
    // focus to focusIndex(), if the section is still shown.
    void focusRequested();
    void voicesChanged();

protected:
    QCoro::Task<> load(int generation) override;

private:
    void toggleList();
    QCoro::Task<> chooseTask(QString id);
    QCoro::Task<> previewTask(QString id);

    bool m_listOpen = false;
    QString m_selectedId = kDefaultVoice;
    QList<Voice> m_voices;
    std::optional<QString> m_pendingPreview;
    std::optional<QString> m_failedPreview;
    ResultLineController *m_resultLine = nullptr;
};

// "Voice volume": 0 to 100, sent when a drag ends and remembered under
// "mentor_volume" so the coach gets it again at its next start.
class VoiceVolumeSectionController : public quorvalis::VoiceSectionController
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(QString volumeText READ volumeText NOTIFY changed)

public:
    static inline const QString kLaunchText = QStringLiteral("Launch the game to adjust the volume.");
    static inline const QString kIdleText = QStringLiteral("How loud the coach speaks.");
    static constexpr double kDefaultVolume = 50;

    explicit VoiceVolumeSectionController(QObject *parent = nullptr);
    explicit VoiceVolumeSectionController(Collaborators collaborators, QObject *parent = nullptr);

    // A stored text as a volume: a finite number from 0 to 100, else none.
    static std::optional<double> storedVolume(const std::optional<QString> &text);

    bool interactive() const override;
    QString statusText() const override;
    double volume() const { return m_volume; }
    // "63%".
    QString volumeText() const;

    // The thumb moved: the shown volume follows, nothing is sent.
    Q_INVOKABLE void drag(double volume);
    // The drag ended at `volume`: it is sent rounded and remembered.
    Q_INVOKABLE void release(double volume);

protected:
    QCoro::Task<> load(int generation) override;

private:
    QCoro::Task<> saveTask(int volume);

    double m_volume = kDefaultVolume;
};

} // namespace quorvalis
