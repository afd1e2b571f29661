/*
 * Forwards the voice settings calls to a goal setting provider it does not own. Each coroutine
 * checks the guarded pointer when it runs and either awaits the provider's call of the same name
 * or ends at once with an empty or false answer. The provider's change signal is passed on as this
 * object's own.
 */
#include "presentation/screens/settings/voice/voice_settings_source.h"

#include "presentation/providers/goal_setting_provider.h"

namespace quorvalis {

GoalSettingVoiceSource::GoalSettingVoiceSource(GoalSettingProvider *provider, QObject *parent)
    : VoiceSettingsSource(parent), m_provider(provider)
{
    // Signal to signal, so listeners need only this object; with a null provider nothing is
    // connected and changed() is not emitted from here.
    if (provider)
        connect(provider, &GoalSettingProvider::changed, this, &VoiceSettingsSource::changed);
}

bool GoalSettingVoiceSource::coachReady() const
{
    return m_provider && m_provider->isBackendReady();
}

QCoro::Task<std::optional<bool>> GoalSettingVoiceSource::isTtsAvailable()
{
    // An empty optional keeps "no answer" apart from an answered false.
    if (!m_provider)
        co_return std::nullopt;
    co_return co_await m_provider->isTtsAvailable();
}

QCoro::Task<bool> GoalSettingVoiceSource::toggleTTSFeedback(bool enabled)
{
    if (!m_provider)
        co_return false;
    co_return co_await m_provider->toggleTTSFeedback(enabled);
}

QCoro::Task<std::optional<QList<Json>>> GoalSettingVoiceSource::getAvailableVoices()
{
    if (!m_provider)
        co_return std::nullopt;
    co_return co_await m_provider->getAvailableVoices();
}

QCoro::Task<std::optional<QString>> GoalSettingVoiceSource::getCurrentVoice()
{
    if (!m_provider)
        co_return std::nullopt;
    co_return co_await m_provider->getCurrentVoice();
}

QCoro::Task<bool> GoalSettingVoiceSource::setMentorVoice(QString voice)
{
    if (!m_provider)
        co_return false;
    co_return co_await m_provider->setMentorVoice(std::move(voice));
}

QCoro::Task<bool> GoalSettingVoiceSource::previewMentorVoice(QString voice)
{
    if (!m_provider)
        co_return false;
    co_return co_await m_provider->previewMentorVoice(std::move(voice));
}

QCoro::Task<std::optional<int>> GoalSettingVoiceSource::getMentorVolume()
{
    if (!m_provider)
        co_return std::nullopt;
    co_return co_await m_provider->getMentorVolume();
}

QCoro::Task<> GoalSettingVoiceSource::setMentorVolume(int volume)
{
    // There is no result to return, so without a provider the volume is dropped and the caller
    // cannot tell.
    if (m_provider)
        co_await m_provider->setMentorVolume(volume);
}

} // namespace quorvalis
