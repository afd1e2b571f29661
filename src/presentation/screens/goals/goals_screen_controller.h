#pragma once

// The goals page's state: the launch button's label and whether it can be
// pressed (from the coached-session provider's launch state), the message a
// failed launch shows for a few seconds, and the player's areas to focus and
// meta heroes per position, loaded through the provider. One per page; a
// launch that ends after the page closed shows nothing.

#include "presentation/providers/goal_setting_provider.h"
#include "presentation/providers/tour_provider.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

namespace quorvalis {

class Clock;
class ClockTimer;
class CoachedSessionCue;

class GoalsScreenController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString launchLabel READ launchLabel NOTIFY changed)
    Q_PROPERTY(bool launchEnabled READ launchEnabled NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool isLoadingAreasToFocus READ isLoadingAreasToFocus NOTIFY changed)
    Q_PROPERTY(QVariantList areasToFocus READ areasToFocus NOTIFY changed)
    Q_PROPERTY(QVariantList metaByPosition READ metaByPosition NOTIFY changed)
    Q_PROPERTY(SectionState areasState READ areasState NOTIFY changed)
    Q_PROPERTY(SectionState metaState READ metaState NOTIFY changed)

public:
    // What a section of the page shows: the kit's loader, its empty state,
    // or the items.
    enum class SectionState { loading, empty, shown };
    Q_ENUM(SectionState)

    struct Collaborators
    {
        QPointer<GoalSettingProvider> provider;
        QPointer<TourProvider> tour;
        // The system clock when unset.
        Clock *clock = nullptr;
        // The process-wide cue when unset.
        CoachedSessionCue *cue = nullptr;
        // The session log; QuorvalisLogger when unset.
        std::function<void(const QString &message, const QString &tag)> sessionLog;
    };

    // The tour stop whose action is the launch.
    static constexpr int kLaunchTourStop = 14;
    static constexpr std::chrono::milliseconds kSteamMessageTime { 4000 };
    static constexpr std::chrono::milliseconds kFailureMessageTime { 5000 };
    static inline const QString kSteamNotRunningText
        = QStringLiteral("Steam is not running. Please start Steam first.");
    // The roles whose areas to focus the page shows, in this order.
    static const QStringList &roleKeys();

    // Over the collaborators start-up installed.
    explicit GoalsScreenController(QObject *parent = nullptr);
    explicit GoalsScreenController(Collaborators collaborators, QObject *parent = nullptr);
    ~GoalsScreenController() override;

    // What controllers made by the page use; start-up installs the app's.
    static void installCollaborators(Collaborators collaborators);

    static QString labelFor(GoalSettingProvider::LaunchGameState state);

    QString launchLabel() const;
    bool launchEnabled() const;
    QString message() const { return m_message; }
    bool isLoadingAreasToFocus() const;
    // [{"role", "focusAreas": [text]}] in the order of roleKeys().
    QVariantList areasToFocus() const;
    // [{"position", "heroes": [hero id text]}] by position.
    QVariantList metaByPosition() const;
    // Loading replaces the areas (a reload shows the loader again); the meta
    // positions come one by one, so the loader shows only until the first.
    SectionState areasState() const;
    SectionState metaState() const;

    // Starts the launch without waiting for it; only in `ready`.
    Q_INVOKABLE void launch();
    // Asks for the areas to focus of every role and the meta of the five positions.
    Q_INVOKABLE void load();
    // True once per coached-session request not taken yet (by any page).
    Q_INVOKABLE bool takeCue();

Q_SIGNALS:
    void changed();
    void messageChanged();
    // A coached-session request was raised: the page takes it and plays
    // the emphasis.
    void cueRaised();

private:
    using SessionLog = std::function<void(const QString &message, const QString &tag)>;
    static QCoro::Task<> launchRoutine(
        QPointer<GoalsScreenController> self, QPointer<GoalSettingProvider> provider, SessionLog sessionLog);
    SessionLog sessionLog() const;
    void showMessage(const QString &text, std::chrono::milliseconds time);
    CoachedSessionCue &cue() const;

    Collaborators m_c;
    QString m_message;
    std::unique_ptr<ClockTimer> m_messageTimer;
};

} // namespace quorvalis
