#pragma once

// The key capture of one role's hotkey. It takes every key-down and key-up
// of the item it watches: modifiers (left, right or either) collect in the
// order first pressed, any other key with a printable name becomes the key
// (replacing the one before), Escape closes, and Enter confirms while
// "Confirm" is enabled (else it is captured as "enter"). Releasing a key
// changes nothing. A key the system hotkeys cannot grab keeps "Confirm"
// disabled.

#include "presentation/screens/settings/role_hotkeys_section_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QKeyEvent;

namespace quorvalis {

class HotkeyCaptureDialog : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString position READ position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(QString roleName READ roleName WRITE setRoleName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // The collected modifiers' tokens, then the key upper-cased or "?";
    // empty while nothing is collected.
    Q_PROPERTY(QList<QString> chips READ chips NOTIFY changed)
    Q_PROPERTY(bool confirmEnabled READ confirmEnabled NOTIFY changed)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The clash sentence, only while there is no error.
    Q_PROPERTY(QString clashText READ clashText NOTIFY changed)
    Q_PROPERTY(int shakeCount READ shakeCount NOTIFY changed)
    // The item whose key events it takes (the dialog's focused content).
    Q_PROPERTY(QObject *keyTarget READ keyTarget WRITE setKeyTarget NOTIFY keyTargetChanged)

public:
    static inline const QString kUnusableKeyText = QStringLiteral("This key can't be used as a hotkey.");

    struct Key
    {
        bool press = true;
        bool autoRepeat = false;
        int qtKey = 0;
        // The key's printable name (hotkeyLabelForEvent).
        QString label;
    };

    // Over the installed collaborators.
    explicit HotkeyCaptureDialog(QObject *parent = nullptr);
    HotkeyCaptureDialog(RoleHotkeysCollaborators collaborators, QObject *parent = nullptr);
    ~HotkeyCaptureDialog() override;

    QString position() const { return m_position; }
    void setPosition(const QString &position);
    QString roleName() const { return m_roleName; }
    void setRoleName(const QString &roleName);
    QString title() const;
    QStringList chips() const;
    bool confirmEnabled() const;
    QString confirmLabel() const;
    bool saving() const { return m_saving; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString clashText() const;
    int shakeCount() const { return m_shakeCount; }
    QObject *keyTarget() const { return m_keyTarget; }
    void setKeyTarget(QObject *target);

    const QStringList &modifiers() const { return m_modifiers; }
    const std::optional<QString> &key() const { return m_key; }
    const std::optional<QString> &clashAction() const { return m_clash; }

    // True when the event was the dialog's (every key-down and key-up).
    bool handleKey(const Key &key);
    Q_INVOKABLE void confirm();
    // The dialog was closed some way: nothing it started acts later.
    Q_INVOKABLE void dismissed() { m_closed = true; }

Q_SIGNALS:
    void changed();
    void keyTargetChanged();
    // Close without saving (Escape) or after a save.
    void closeRequested(bool saved);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> confirmTask();
    void logEvent(const QString &name, const QVariantMap &parameters) const;

    RoleHotkeysCollaborators m_c;
    QPointer<QObject> m_keyTarget;
    QString m_position;
    QString m_roleName;
    QStringList m_modifiers;
    std::optional<QString> m_key;
    std::optional<QString> m_clash;
    std::optional<QString> m_error;
    bool m_saving = false;
    bool m_closed = false;
    int m_shakeCount = 0;
};

} // namespace quorvalis
