/*
 * Lets the capture dialog and the hotkeys section be driven step by step without a running coach.
 * Queries answer at once from the public fields, while loads, updates and resets log their name,
 * wait and then read the fields, so a test can still change the outcome before it advances the
 * clock. An answer of nullopt means success; a set refusal comes back as the message and leaves
 * the model as it was.
 */
#pragma once

// A role hotkeys source for tests: bindings, the game's key bindings and
// the coach's state are plain fields; every call is recorded and answers
// after 100 ms of the given clock.

#include "core/utils/clock.h"
#include "presentation/screens/settings/hotkey_settings_source.h"

#include <QHash>

namespace quorvalis::test {

using namespace std::chrono_literals;

class ScriptedSource final : public HotkeySettingsSource
{
public:
    explicit ScriptedSource(Clock &clock) : m_clock(clock) { }

    bool running = true;
    bool detected = false;
    std::optional<HotkeyBindingModel> model;
    // Combination ("ctrl+alt+q", modifiers sorted) to the game's action.
    QHash<QString, QString> dotaBindings;
    std::optional<QString> refusal;
    QStringList calls;

    static QString comboKey(const QString &key, QStringList modifiers)
    {
        // Sorted before the key is added, so shift, ctrl and ctrl, shift both give "ctrl+shift+2"
        // with the key last.
        modifiers.sort();
        modifiers.append(key);
        return modifiers.join(u'+');
    }

    bool coachRunning() const override { return running; }
    bool dotaDetected() const override { return detected; }
    std::optional<HotkeyBindingModel> bindings() const override { return model; }
    std::optional<QString> checkDotaCollision(const QString &key, const QStringList &modifiers) const override
    {
        const auto it = dotaBindings.constFind(comboKey(key, modifiers));
        return it == dotaBindings.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    QCoro::Task<> loadHotkeyBindings() override
    {
        calls << QStringLiteral("bindings");
        co_await m_clock.sleep(100ms);
        // Bindings set by the test are kept; the signal is sent either way.
        if (!model)
            model = HotkeyBindingModel::defaultBindings();
        Q_EMIT changed();
    }
    QCoro::Task<> loadDotaKeybinds() override
    {
        calls << QStringLiteral("keybinds");
        co_await m_clock.sleep(100ms);
    }
    QCoro::Task<> refreshDotaDetected() override
    {
        calls << QStringLiteral("detected");
        co_await m_clock.sleep(100ms);
    }
    QCoro::Task<std::optional<QString>> updateHotkeyBinding(
        QString key, QStringList modifiers, QString position) override
    {
        calls << QStringLiteral("update %1 %2 %3").arg(position, modifiers.join(u','), key);
        co_await m_clock.sleep(100ms);
        // Without a model there is nothing to update, but the answer is still success.
        if (!refusal && model)
            model = model->copyWithBinding(position, { modifiers, key });
        co_return std::optional<QString>(refusal);
    }
    QCoro::Task<std::optional<QString>> resetHotkeyBinding(QString position) override
    {
        calls << QStringLiteral("reset ") + position;
        co_await m_clock.sleep(100ms);
        // A reset reports its outcome but does not change the model.
        co_return std::optional<QString>(refusal);
    }

private:
    Clock &m_clock;
};

} // namespace quorvalis::test
