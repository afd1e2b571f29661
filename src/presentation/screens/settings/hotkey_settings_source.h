#pragma once

// What the role hotkeys section and its key capture read and ask of the
// coached-session state holder. The section's views depend on this face
// only, so they can be shown without a coach.

#include "core/services/hotkeys/hotkey_binding_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class GoalSettingProvider;

class HotkeySettingsSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~HotkeySettingsSource() override = default;

    // Editing pushes to the coach at once, so it needs the coach up.
    virtual bool coachRunning() const = 0;
    virtual bool dotaDetected() const = 0;
    // None until loaded.
    virtual std::optional<HotkeyBindingModel> bindings() const = 0;
    // The game's own action bound to the same combination, if any.
    virtual std::optional<QString> checkDotaCollision(const QString &key, const QStringList &modifiers) const = 0;
    virtual QCoro::Task<> loadHotkeyBindings() = 0;
    virtual QCoro::Task<> loadDotaKeybinds() = 0;
    virtual QCoro::Task<> refreshDotaDetected() = 0;
    // None on success, else the player's text.
    virtual QCoro::Task<std::optional<QString>> updateHotkeyBinding(
        QString key, QStringList modifiers, QString position)
        = 0;
    virtual QCoro::Task<std::optional<QString>> resetHotkeyBinding(QString position) = 0;

Q_SIGNALS:
    void changed();
};

// Over the app's GoalSettingProvider; the coach counts as running while it
// answers ready. Nothing loads and every change is refused once the
// provider is gone.
class GoalSettingHotkeySource final : public HotkeySettingsSource
{
    Q_OBJECT

public:
    explicit GoalSettingHotkeySource(GoalSettingProvider *provider, QObject *parent = nullptr);

    bool coachRunning() const override;
    bool dotaDetected() const override;
    std::optional<HotkeyBindingModel> bindings() const override;
    std::optional<QString> checkDotaCollision(const QString &key, const QStringList &modifiers) const override;
    QCoro::Task<> loadHotkeyBindings() override;
    QCoro::Task<> loadDotaKeybinds() override;
    QCoro::Task<> refreshDotaDetected() override;
    QCoro::Task<std::optional<QString>> updateHotkeyBinding(
        QString key, QStringList modifiers, QString position) override;
    QCoro::Task<std::optional<QString>> resetHotkeyBinding(QString position) override;

private:
    QPointer<GoalSettingProvider> m_provider;
};

} // namespace quorvalis
