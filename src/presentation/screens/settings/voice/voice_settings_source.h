#pragma once

// What the voice sections of the settings page read and ask of the
// coached-session state holder: whether the coach is ready, and its speech,
// voice and volume calls. The sections depend on this face only, so they
// can be shown and tried without a coach.

#include "core/utils/json.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class GoalSettingProvider;

class VoiceSettingsSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~VoiceSettingsSource() override = default;

    virtual bool coachReady() const = 0;
    // Each answers none or false when the coach is not ready or did not
    // answer; the changes answer true only when the coach took them.
    virtual QCoro::Task<std::optional<bool>> isTtsAvailable() = 0;
    virtual QCoro::Task<bool> toggleTTSFeedback(bool enabled) = 0;
    // Voices as the coach lists them: {"id", "name", "description"}.
    virtual QCoro::Task<std::optional<QList<Json>>> getAvailableVoices() = 0;
    virtual QCoro::Task<std::optional<QString>> getCurrentVoice() = 0;
    virtual QCoro::Task<bool> setMentorVoice(QString voice) = 0;
    virtual QCoro::Task<bool> previewMentorVoice(QString voice) = 0;
    virtual QCoro::Task<std::optional<int>> getMentorVolume() = 0;
    virtual QCoro::Task<> setMentorVolume(int volume) = 0;

Q_SIGNALS:
    // Whenever the state holder notifies (readiness among the rest).
    void changed();
};

// Over the app's GoalSettingProvider. Once the provider is gone the coach
// counts as not ready and every call answers as for a coach not ready.
class GoalSettingVoiceSource final : public VoiceSettingsSource
{
    Q_OBJECT

public:
    explicit GoalSettingVoiceSource(GoalSettingProvider *provider, QObject *parent = nullptr);

    bool coachReady() const override;
    QCoro::Task<std::optional<bool>> isTtsAvailable() override;
    QCoro::Task<bool> toggleTTSFeedback(bool enabled) override;
    QCoro::Task<std::optional<QList<Json>>> getAvailableVoices() override;
    QCoro::Task<std::optional<QString>> getCurrentVoice() override;
    QCoro::Task<bool> setMentorVoice(QString voice) override;
    QCoro::Task<bool> previewMentorVoice(QString voice) override;
    QCoro::Task<std::optional<int>> getMentorVolume() override;
    QCoro::Task<> setMentorVolume(int volume) override;

private:
    QPointer<GoalSettingProvider> m_provider;
};

} // namespace quorvalis
