#pragma once

// A voice settings source for tests: the coach's state and answers are
// plain fields; every call is recorded and answers after 100 ms of the
// given clock (so a section can be closed, or the coach change, while a
// call is under way). A call may be told to throw instead.

#include "core/utils/clock.h"
#include "presentation/screens/settings/voice/voice_settings_source.h"

#include <QSet>
#include <QStringList>

#include <stdexcept>

namespace quorvalis::test {

using namespace std::chrono_literals;

class ScriptedVoiceSource final : public VoiceSettingsSource
{
public:
    explicit ScriptedVoiceSource(Clock &clock) : m_clock(clock) { }

    bool ready = true;
    std::optional<bool> tts = true;
    std::optional<QList<Json>> voiceList;
    std::optional<QString> current;
    std::optional<int> volume;
    bool takesChanges = true;
    bool previewPlays = true;
    // Call names ("tts", "toggle", "voices", "voice", "set voice",
    // "preview", "volume", "set volume") that throw after their wait.
    QSet<QString> throwing;
    QStringList calls;

    void setReady(bool value)
    {
        ready = value;
        Q_EMIT changed();
    }

    static Json voice(const char *id, const char *name)
    {
        return Json { { "id", id }, { "name", name }, { "description", "" } };
    }

    bool coachReady() const override { return ready; }
    QCoro::Task<std::optional<bool>> isTtsAvailable() override
    {
        co_await step(QStringLiteral("tts"));
        co_return ready ? tts : std::nullopt;
    }
    QCoro::Task<bool> toggleTTSFeedback(bool enabled) override
    {
        co_await step(QStringLiteral("toggle %1").arg(enabled ? u"on" : u"off"), QStringLiteral("toggle"));
        if (takesChanges)
            tts = enabled;
        co_return takesChanges;
    }
    QCoro::Task<std::optional<QList<Json>>> getAvailableVoices() override
    {
        co_await step(QStringLiteral("voices"));
        co_return ready ? voiceList : std::nullopt;
    }
    QCoro::Task<std::optional<QString>> getCurrentVoice() override
    {
        co_await step(QStringLiteral("voice"));
        co_return ready ? current : std::nullopt;
    }
    QCoro::Task<bool> setMentorVoice(QString id) override
    {
        co_await step(QStringLiteral("set voice ") + id, QStringLiteral("set voice"));
        if (takesChanges)
            current = id;
        co_return takesChanges;
    }
    QCoro::Task<bool> previewMentorVoice(QString id) override
    {
        co_await step(QStringLiteral("preview ") + id, QStringLiteral("preview"));
        co_return previewPlays;
    }
    QCoro::Task<std::optional<int>> getMentorVolume() override
    {
        co_await step(QStringLiteral("volume"));
        co_return ready ? volume : std::nullopt;
    }
    QCoro::Task<> setMentorVolume(int value) override
    {
        co_await step(QStringLiteral("set volume %1").arg(value), QStringLiteral("set volume"));
        volume = value;
    }

private:
    QCoro::Task<> step(QString call, QString kind = {})
    {
        calls << call;
        co_await m_clock.sleep(100ms);
        if (throwing.contains(kind.isEmpty() ? call : kind))
            throw std::runtime_error("coach went away");
    }

    Clock &m_clock;
};

} // namespace quorvalis::test
