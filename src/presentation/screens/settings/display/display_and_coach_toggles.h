#pragma once

// The settings page's simple choices: the text and UI size, hiding the
// window during matches, coaching in bot lobbies, uploading match logs, and
// the coach build track. Each toggle reads its stored value once, when it is
// built, and moves its switch only after the store took the new value; a
// write that fails leaves the switch where it was. A toggle that leaves the
// page while it waits changes nothing afterwards.

#include "presentation/widgets/settings/result_line_controller.h"
#include "presentation/widgets/settings/settings_confirm.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class Clock;
class StorageService;
class UiScaleController;

// What the section and its toggles use; start-up installs the app's.
struct DisplayTogglesCollaborators
{
    using Read = std::function<bool()>;
    using Write = std::function<QCoro::Task<>(bool)>;
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString body, SettingsConfirmOptions options)>;

    QPointer<UiScaleController> uiScale;
    // "gsi_box": each setter throws when the store refused the value.
    Read autoHideDuringMatches;
    Write setAutoHideDuringMatches;
    Read coachInBotLobbies;
    Write setCoachInBotLobbies;
    Read matchLogAutoUpload;
    Write setMatchLogAutoUpload;
    // Sends the stored match-log choice to a configured coach; never throws.
    std::function<QCoro::Task<>()> pushMatchLogConsentToCoach;
    // "coach_binary_track" of "update_settings": none when absent; may throw.
    std::function<std::optional<QString>()> coachBinaryTrack;
    std::function<QCoro::Task<>(QString track)> setCoachBinaryTrack;
    // The kit's confirmation when unset.
    Confirm confirm;
    // The system clock when null.
    Clock *clock = nullptr;

    // The stored values and their setters over the app's store; the rest
    // is left as it is.
    void useStorage(StorageService &storage);

    static void install(DisplayTogglesCollaborators collaborators);
    static const DisplayTogglesCollaborators &installed();
};

// "Text and UI size": the value line over five chips, one per step.
class UiSizeSectionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString valueText READ valueText NOTIFY changed)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips CONSTANT)

public:
    static inline const QString kLabel = QStringLiteral("Text and UI size");
    static inline const QString kHint = QStringLiteral(
        "Larger sizes show their full effect when the window is maximised. Ctrl + = is bigger, Ctrl + - is smaller.");

    explicit UiSizeSectionController(QObject *parent = nullptr);
    UiSizeSectionController(DisplayTogglesCollaborators collaborators, QObject *parent = nullptr);

    // "Large 115%"
    static QString stepLabel(double factor);
    // 1.15 as "1.15", 1 as "1.0".
    static QString factorText(double factor);
    static QString valueLine(double current, std::optional<double> choice, double displayDefault);

    QString valueText() const;
    int currentIndex() const;
    // Per step: {"label", "accessibleLabel", "key", "factor"}.
    QVariantList chips() const;

    Q_INVOKABLE void choose(int index);

Q_SIGNALS:
    void changed();

private:
    DisplayTogglesCollaborators m_c;
};

// A stored on/off choice behind a switch.
class SettingsToggleController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one of the toggles below")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(bool checked READ checked NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    ~SettingsToggleController() override;

    virtual QString label() const = 0;
    virtual QString onText() const = 0;
    virtual QString offText() const = 0;
    bool checked() const { return m_checked; }
    QString description() const { return m_checked ? onText() : offText(); }
    bool busy() const { return m_busy; }

    // The player turned the switch; a second turn while the first is being
    // saved is ignored.
    Q_INVOKABLE void request(bool wanted);
    // The row left the page.
    Q_INVOKABLE void close() { m_closed = true; }

Q_SIGNALS:
    void changed();

protected:
    SettingsToggleController(DisplayTogglesCollaborators collaborators, QObject *parent);
    // Called once by each subclass's constructor.
    void readStored();

    virtual bool read() const = 0;
    virtual QCoro::Task<> write(bool wanted) = 0;
    // After the switch moved, while the row is still shown.
    virtual QCoro::Task<> afterSaved() { co_return; }

    DisplayTogglesCollaborators m_c;
    bool m_closed = false;

private:
    QCoro::Task<> requestTask(bool wanted);

    bool m_checked = false;
    bool m_busy = false;
};

class AutoHideDuringMatchesToggleController : public quorvalis::SettingsToggleController
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AutoHideDuringMatchesToggleController(QObject *parent = nullptr);
    AutoHideDuringMatchesToggleController(DisplayTogglesCollaborators collaborators, QObject *parent = nullptr);

    QString label() const override;
    QString onText() const override;
    QString offText() const override;

protected:
    bool read() const override;
    QCoro::Task<> write(bool wanted) override;
};

class BotLobbyCoachingToggleController : public quorvalis::SettingsToggleController
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit BotLobbyCoachingToggleController(QObject *parent = nullptr);
    BotLobbyCoachingToggleController(DisplayTogglesCollaborators collaborators, QObject *parent = nullptr);

    QString label() const override;
    QString onText() const override;
    QString offText() const override;

protected:
    bool read() const override;
    QCoro::Task<> write(bool wanted) override;
};

class MatchLogAutoUploadToggleController : public quorvalis::SettingsToggleController
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MatchLogAutoUploadToggleController(QObject *parent = nullptr);
    MatchLogAutoUploadToggleController(DisplayTogglesCollaborators collaborators, QObject *parent = nullptr);

    QString label() const override;
    QString onText() const override;
    QString offText() const override;

protected:
    bool read() const override;
    QCoro::Task<> write(bool wanted) override;
    QCoro::Task<> afterSaved() override;
};

// "Experimental coach builds": the coach updater's build track, asked for
// before every change and taking effect at its next check.
class CoachBinaryChannelToggleController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool checked READ checked NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(quorvalis::ResultLineController *resultLine READ resultLine CONSTANT)

public:
    static inline const QString kLabel = QStringLiteral("Experimental coach builds");
    static inline const QString kOnText = QStringLiteral("On. You receive experimental (staging) coach builds.");
    static inline const QString kOffText = QStringLiteral("Off. You receive stable (production) coach builds.");
    static inline const QString kSavedText = QStringLiteral("Saved. Restart Quorvalis to apply.");
    static inline const QString kNotSavedText = QStringLiteral("The setting was not saved. Try again.");

    explicit CoachBinaryChannelToggleController(QObject *parent = nullptr);
    CoachBinaryChannelToggleController(DisplayTogglesCollaborators collaborators, QObject *parent = nullptr);
    ~CoachBinaryChannelToggleController() override;

    bool checked() const { return m_staging; }
    QString description() const { return m_staging ? kOnText : kOffText; }
    bool busy() const { return m_busy; }
    ResultLineController *resultLine() const { return m_resultLine; }

    Q_INVOKABLE void request(bool wanted);
    Q_INVOKABLE void close() { m_closed = true; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> requestTask(bool wanted);

    DisplayTogglesCollaborators m_c;
    ResultLineController *m_resultLine = nullptr;
    bool m_staging = false;
    bool m_busy = false;
    bool m_closed = false;
};

} // namespace quorvalis
