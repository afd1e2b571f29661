#pragma once

// The role hotkeys section of the settings page: one row per role with its
// combination, a warning where the combination is also one of the game's
// own key bindings, and "Edit" and "Reset", both only while the coach runs
// (a change is pushed to it at once). One per shown section; an answer that
// arrives after the section closed changes nothing.

#include "presentation/screens/settings/hotkey_settings_source.h"
#include "presentation/widgets/settings/result_line_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quorvalis {

class Clock;

// What the section and its key capture use; start-up installs the app's.
struct RoleHotkeysCollaborators
{
    using LogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;

    QPointer<HotkeySettingsSource> source;
    LogEvent logEvent;
    // The system clock when null.
    Clock *clock = nullptr;

    static void install(RoleHotkeysCollaborators collaborators);
    static const RoleHotkeysCollaborators &installed();
};

namespace role_hotkeys {

// (position, role name) in display order.
const QList<QPair<QString, QString>> &roles();
// "Soft Support" as "Soft support".
QString roleLabel(const QString &roleName);
QString clashSentence(const QString &action);

} // namespace role_hotkeys

class RoleHotkeysSectionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool coachRunning READ coachRunning NOTIFY changed)
    Q_PROPERTY(bool dotaDetected READ dotaDetected NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(quorvalis::ResultLineController *resultLine READ resultLine CONSTANT)

public:
    static inline const QString kRunningText
        = QStringLiteral("Press your assigned combo during a game to override your role.");
    static inline const QString kOfflineText
        = QStringLiteral("The coach is offline. You can edit hotkeys once it reconnects.");

    // Over the installed collaborators.
    explicit RoleHotkeysSectionController(QObject *parent = nullptr);
    RoleHotkeysSectionController(RoleHotkeysCollaborators collaborators, QObject *parent = nullptr);
    ~RoleHotkeysSectionController() override;

    bool coachRunning() const;
    bool dotaDetected() const;
    QString description() const;
    bool loaded() const;
    // Per role with a combination: {"position", "roleName", "label",
    // "tokens", "clash" (the sentence, "" when none), "enabled"}.
    QVariantList rows() const;
    ResultLineController *resultLine() const { return m_resultLine; }

    // After the section's first frame: the stored bindings, the game's key
    // bindings, whether the game runs, in that order.
    Q_INVOKABLE void open();
    // Whether the key capture may open for the position (it is logged).
    Q_INVOKABLE bool edit(const QString &position);
    Q_INVOKABLE void reset(const QString &position);
    // The section left the page: nothing it started shows anything later.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> openTask();
    QCoro::Task<> resetTask(QString position, QString roleName);
    void logEvent(const QString &name, const QVariantMap &parameters) const;

    RoleHotkeysCollaborators m_c;
    ResultLineController *m_resultLine = nullptr;
    bool m_closed = false;
};

} // namespace quorvalis
