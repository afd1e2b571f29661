/*
 * Collects a key combination from the key events of a target object and saves it for a position.
 * The event filter turns each press or release into a Key for handleKey, which gathers modifiers
 * and one main key; the texts, chips and button state are worked out from those members when they
 * are read. confirm() starts the detached save, which ends in closeRequested(true) or in an error
 * that leaves the dialog open. Once m_closed is set, a save still running reports nothing.
 */
#include "presentation/screens/settings/hotkey_capture_dialog.h"

#include "core/utils/detached_task.h"
#include "presentation/screens/settings/hotkey_key_label.h"

#include <QKeyEvent>

namespace quorvalis {

HotkeyCaptureDialog::HotkeyCaptureDialog(QObject *parent)
    : HotkeyCaptureDialog(RoleHotkeysCollaborators::installed(), parent)
{ }

HotkeyCaptureDialog::HotkeyCaptureDialog(RoleHotkeysCollaborators collaborators, QObject *parent)
    : QObject(parent), m_c(std::move(collaborators))
{ }

HotkeyCaptureDialog::~HotkeyCaptureDialog()
{
    if (m_keyTarget)
        m_keyTarget->removeEventFilter(this);
}

void HotkeyCaptureDialog::setPosition(const QString &position)
{
    if (position == m_position)
        return;
    m_position = position;
    Q_EMIT changed();
}

void HotkeyCaptureDialog::setRoleName(const QString &roleName)
{
    if (roleName == m_roleName)
        return;
    m_roleName = roleName;
    Q_EMIT changed();
}

void HotkeyCaptureDialog::setKeyTarget(QObject *target)
{
    if (target == m_keyTarget)
        return;
    if (m_keyTarget)
        m_keyTarget->removeEventFilter(this);
    m_keyTarget = target;
    if (target)
        target->installEventFilter(this);
    Q_EMIT keyTargetChanged();
}

QString HotkeyCaptureDialog::title() const
{
    return QStringLiteral("Set hotkey for ") + role_hotkeys::roleLabel(m_roleName);
}

QStringList HotkeyCaptureDialog::chips() const
{
    if (m_modifiers.isEmpty() && !m_key)
        return {};
    // The display tokens of the collected modifiers; the key stands apart
    // because it may be missing.
    QStringList chips = SingleHotkey { m_modifiers, QString() }.toDisplayTokens();
    // The last token stands for the empty key passed above and makes way for the real key or "?".
    // With the key "j" the last chip is "J".
    chips.removeLast();
    chips.append(m_key ? m_key->toUpper() : QStringLiteral("?"));
    return chips;
}

// A clash is only a warning and does not block saving; a missing modifier, an unusable key or a
// running save does.
bool HotkeyCaptureDialog::confirmEnabled() const
{
    return m_key && convertHotkeyKey(*m_key) && !m_modifiers.isEmpty() && !m_saving;
}

QString HotkeyCaptureDialog::confirmLabel() const
{
    return m_saving ? QStringLiteral("Saving…") : QStringLiteral("Confirm");
}

QString HotkeyCaptureDialog::clashText() const
{
    return !m_error && m_clash ? role_hotkeys::clashSentence(*m_clash) : QString();
}

// Releases are swallowed and take nothing back, so a modifier let go before the main key is
// pressed still counts. A second main key replaces the first, while modifiers add up.
bool HotkeyCaptureDialog::handleKey(const Key &key)
{
    if (key.autoRepeat || !key.press)
        return true;
    if (key.qtKey == Qt::Key_Escape) {
        m_closed = true;
        Q_EMIT closeRequested(false);
        return true;
    }
    // With nothing to confirm yet, Enter goes on below like other keys.
    if ((key.qtKey == Qt::Key_Return || key.qtKey == Qt::Key_Enter) && confirmEnabled()) {
        confirm();
        return true;
    }
    const QString modifier = hotkeyModifierName(key.qtKey);
    if (!modifier.isEmpty()) {
        if (!m_modifiers.contains(modifier)) {
            m_modifiers.append(modifier);
            Q_EMIT changed();
        }
        return true;
    }
    const QString label = key.label.trimmed().toLower();
    if (label.isEmpty())
        return true;
    // The clash of the combination as it stands at this press; modifiers
    // added later do not ask again.
    const std::optional<QString> clash
        = m_c.source ? m_c.source->checkDotaCollision(label, m_modifiers) : std::optional<QString>();
    if (clash)
        logEvent(QStringLiteral("b_hotkey_collision_warning_shown"),
            { { QStringLiteral("position"), m_position }, { QStringLiteral("action"), *clash } });
    m_key = label;
    m_clash = clash;
    m_error.reset();
    // Such a key would be stored and never fire.
    if (!convertHotkeyKey(label))
        m_error = kUnusableKeyText;
    Q_EMIT changed();
    return true;
}

bool HotkeyCaptureDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_keyTarget && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        return handleKey({ event->type() == QEvent::KeyPress, keyEvent->isAutoRepeat(), keyEvent->key(),
            hotkeyLabelForEvent(*keyEvent) });
    }
    // Shortcuts (Tab focus moves, the popup's own Escape) must not take
    // keys from the capture.
    if (watched == m_keyTarget && event->type() == QEvent::ShortcutOverride) {
        // Qt sends an accepted override on as a normal KeyPress, which the branch above then
        // captures.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void HotkeyCaptureDialog::confirm()
{
    if (!confirmEnabled() || m_closed)
        return;
    // Set before the task starts: it turns confirmEnabled() off, so a second Enter or click cannot
    // start another save.
    m_saving = true;
    Q_EMIT changed();
    runDetached(confirmTask(), QStringLiteral("role hotkey save"));
}

QCoro::Task<> HotkeyCaptureDialog::confirmTask()
{
    QPointer<HotkeyCaptureDialog> self(this);
    QPointer<HotkeySettingsSource> source = m_c.source;
    const std::optional<QString> failure = source
        ? co_await source->updateHotkeyBinding(*m_key, m_modifiers, m_position)
        : std::optional<QString>(QStringLiteral("The hotkey was not saved. Try again."));
    // Escape during the save has already closed the dialog, so the result is not shown, though the
    // binding may have been stored.
    if (!self || m_closed)
        co_return;
    if (!failure) {
        logEvent(QStringLiteral("b_hotkey_confirm"), { { QStringLiteral("position"), m_position } });
        m_closed = true;
        Q_EMIT closeRequested(true);
        co_return;
    }
    m_saving = false;
    m_error = *failure;
    // Counts up on each failure, so a repeat of the same error text is still a visible change.
    ++m_shakeCount;
    Q_EMIT changed();
}

void HotkeyCaptureDialog::logEvent(const QString &name, const QVariantMap &parameters) const
{
    if (m_c.logEvent)
        m_c.logEvent(name, parameters);
}

} // namespace quorvalis
