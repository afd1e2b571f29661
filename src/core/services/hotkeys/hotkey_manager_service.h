#pragma once

// Registers the role hotkeys with the system while the game runs and turns a
// press into a role override for the coach. Presses are sent one at a time,
// in order; a press made while one is being sent waits, and a newer press
// replaces a waiting older one, so the coach always ends on the latest role.

#include "core/services/hotkeys/hotkey_binding_model.h"
#include "native/global_hotkeys.h"

#include <QObject>
#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class HotkeyManagerService : public QObject
{
    Q_OBJECT

public:
    using RoleOverride = std::function<QCoro::Task<bool>(QString role)>;
    using Report = std::function<void(const QString &error, const QString &reason)>;
    using LogEvent = std::function<void(const QString &name, const QVariantMap &parameters)>;

    // `backend` null: no global hotkeys on this display (registerAll gives 0).
    explicit HotkeyManagerService(std::unique_ptr<native::GlobalHotkeys> backend, QObject *parent = nullptr);
    ~HotkeyManagerService() override;

    // The X11 grabs of this application's display connection, or the Windows
    // hotkey window; null under a platform without either (offscreen, Wayland).
    static std::unique_ptr<native::GlobalHotkeys> createPlatformBackend();

    void setRoleOverride(RoleOverride roleOverride) { m_roleOverride = std::move(roleOverride); }
    void setReporter(Report report) { m_report = std::move(report); }
    void setEventLogger(LogEvent log) { m_logEvent = std::move(log); }

    bool isAvailable() const;
    bool isActive() const { return m_active; }

    // Replaces every registration with the model's; how many took (0 to 5).
    QCoro::Task<int> registerAll(HotkeyBindingModel model);
    QCoro::Task<> unregisterAll();
    QCoro::Task<> dispose();

Q_SIGNALS:
    // After each role override a press led to, with whether the coach took it.
    void roleOverrideSent(int position, const QString &role, bool accepted);

private:
    class EventFilter;

    void handlePress(int position);
    QCoro::Task<> sendPresses();

    std::unique_ptr<native::GlobalHotkeys> m_backend;
    std::unique_ptr<EventFilter> m_filter;
    RoleOverride m_roleOverride;
    Report m_report;
    LogEvent m_logEvent;
    bool m_active = false;
    bool m_unavailableLogged = false;
    bool m_sending = false;
    std::optional<int> m_waiting;
};

} // namespace quorvalis
