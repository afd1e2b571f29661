/*
 * Passes the hotkey section's reads and requests on to the provider and caches nothing itself. The
 * provider is held weakly and tested on each call; without it, reads give false or no value, loads
 * finish at once, and changes return the not-saved text. The provider's change signal is relayed
 * as the source's own, which tells listeners to read again.
 */
#include "presentation/screens/settings/hotkey_settings_source.h"

#include "presentation/providers/goal_setting_provider.h"

namespace quorvalis {

namespace {

const QString kNotSavedText = QStringLiteral("The hotkey was not saved. Try again.");

} // namespace

GoalSettingHotkeySource::GoalSettingHotkeySource(GoalSettingProvider *provider, QObject *parent)
    : HotkeySettingsSource(parent), m_provider(provider)
{
    if (provider)
        connect(provider, &GoalSettingProvider::changed, this, &HotkeySettingsSource::changed);
}

bool GoalSettingHotkeySource::coachRunning() const
{
    return m_provider && m_provider->isBackendReady();
}

bool GoalSettingHotkeySource::dotaDetected() const
{
    return m_provider && m_provider->isDotaDetected();
}

std::optional<HotkeyBindingModel> GoalSettingHotkeySource::bindings() const
{
    return m_provider ? m_provider->hotkeyBindings() : std::nullopt;
}

std::optional<QString> GoalSettingHotkeySource::checkDotaCollision(
    const QString &key, const QStringList &modifiers) const
{
    return m_provider ? m_provider->checkDotaCollision(key, modifiers) : std::nullopt;
}

QCoro::Task<> GoalSettingHotkeySource::loadHotkeyBindings()
{
    if (m_provider)
        co_await m_provider->loadHotkeyBindings();
}

QCoro::Task<> GoalSettingHotkeySource::loadDotaKeybinds()
{
    if (m_provider)
        co_await m_provider->loadDotaKeybinds();
}

QCoro::Task<> GoalSettingHotkeySource::refreshDotaDetected()
{
    if (m_provider)
        co_await m_provider->refreshDotaDetected();
}

// The arguments are taken by value so that the coroutine owns them across the wait, whatever
// happens to the caller's strings.
QCoro::Task<std::optional<QString>> GoalSettingHotkeySource::updateHotkeyBinding(
    QString key, QStringList modifiers, QString position)
{
    // An empty optional means success to the caller, so a missing provider has to answer with
    // text; returning nothing would look like a saved hotkey.
    if (!m_provider)
        co_return kNotSavedText;
    co_return co_await m_provider->updateHotkeyBinding(std::move(key), std::move(modifiers), std::move(position));
}

QCoro::Task<std::optional<QString>> GoalSettingHotkeySource::resetHotkeyBinding(QString position)
{
    if (!m_provider)
        co_return kNotSavedText;
    co_return co_await m_provider->resetHotkeyBinding(std::move(position));
}

} // namespace quorvalis
