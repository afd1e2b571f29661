/*
 * Grabs the role hotkeys through a native backend and turns a press into a role override call. On
 * X11 the events reach the backend through a filter installed on the application, and the backend
 * calls handlePress with the position. Calls run one at a time: a press made during a call waits
 * in a single slot, where a later one replaces it. Without a backend the service still works, but
 * registers nothing.
 */
#include "core/services/hotkeys/hotkey_manager_service.h"

#include "core/utils/detached_task.h"
#include "native/global_hotkeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcHotkeys, "quorvalis.hotkeys")
} // namespace

// Hands every event of the application's X11 connection to the grabs.
class HotkeyManagerService::EventFilter final : public QAbstractNativeEventFilter
{
public:
    explicit EventFilter(native::GlobalHotkeys &backend) : m_backend(backend) { }
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        // Other event types pass through untouched. Returning true makes Qt stop handling the
        // event, so the backend's answer decides whether the application sees it.
        if (eventType != "xcb_generic_event_t")
            return false;
        return m_backend.handleNativeEvent(message);
    }

private:
    // Borrowed from the service, which removes the filter before the backend is destroyed.
    native::GlobalHotkeys &m_backend;
};

HotkeyManagerService::HotkeyManagerService(std::unique_ptr<native::GlobalHotkeys> backend, QObject *parent)
    : QObject(parent), m_backend(std::move(backend))
{
    if (m_backend) {
        m_backend->setPressedHandler([this](int position) { handlePress(position); });
        m_filter = std::make_unique<EventFilter>(*m_backend);
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installNativeEventFilter(m_filter.get());
    }
}

HotkeyManagerService::~HotkeyManagerService()
{
    // The filter goes first because it refers to the backend. The application may already be gone,
    // and then there is nothing to remove it from.
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
    if (m_backend)
        m_backend->unregisterAll();
}

std::unique_ptr<native::GlobalHotkeys> HotkeyManagerService::createPlatformBackend()
{
#ifdef Q_OS_WIN
    return native::createGlobalHotkeys(nullptr, 0);
#else
    // Either step can give null: the application may not be a GUI one, or may run on a platform
    // other than X11. The service then gets no backend and isAvailable is false.
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return native::createGlobalHotkeys(x11->connection(), 0);
#endif
}

bool HotkeyManagerService::isAvailable() const
{
    return m_backend && m_backend->isAvailable();
}

QCoro::Task<int> HotkeyManagerService::registerAll(HotkeyBindingModel model)
{
    // Earlier grabs are released even when nothing can be registered afterwards, and m_active is
    // already false if the next check returns early.
    QCoro::Task<> clear = unregisterAll();
    co_await clear;
    if (!isAvailable()) {
        // Said once: without a display that takes grabs this is how the
        // machine is, not a failure to report on every game start.
        if (!m_unavailableLogged) {
            m_unavailableLogged = true;
            qCInfo(lcHotkeys).noquote() << "[HotkeyManager] No display for global hotkeys: role hotkeys are off";
        }
        co_return 0;
    }
    int count = 0;
    for (int position = 1; position <= 5; ++position) {
        const std::optional<SingleHotkey> hotkey = model.binding(QString::number(position));
        if (!hotkey) {
            qCInfo(lcHotkeys).noquote() << "[HotkeyManager] No binding for position" << position << ", skipping";
            continue;
        }
        QStringList unknown;
        // An unknown modifier does not block the binding: ctrl+foo+1 is registered as ctrl+1,
        // though the success message still lists foo.
        const std::uint32_t modifiers = convertHotkeyModifiers(hotkey->modifiers, &unknown);
        for (const QString &name : unknown)
            qCDebug(lcHotkeys).noquote() << "[HotkeyManager] Unknown modifier \"" + name + "\" — skipping";
        const std::optional<HotkeyKey> key = convertHotkeyKey(hotkey->key);
        if (!key) {
            qCDebug(lcHotkeys).noquote() << "[HotkeyManager] Unknown key \"" + hotkey->key + "\" — cannot convert";
            qCInfo(lcHotkeys).noquote() << "[HotkeyManager] Unknown key \"" + hotkey->key + "\" for position"
                                        << position << "— skipping";
            continue;
        }
        const std::optional<std::string> error
            = m_backend->registerHotkey({ position, key->x11Keysym, key->windowsVirtualKey, modifiers });
        // A refused combination is reported and not counted, and the remaining positions are still
        // tried.
        if (error) {
            const QString text = QString::fromStdString(*error);
            qCWarning(lcHotkeys).noquote()
                << "[HotkeyManager] Failed to register position " + QString::number(position) + ": " + text;
            if (m_report)
                m_report(text, QStringLiteral("hotkey_register_failed"));
            continue;
        }
        ++count;
        qCInfo(lcHotkeys).noquote() << "[HotkeyManager] Registered position " + QString::number(position) + " ("
                + hotkey->modifiers.join(u'+') + u'+' + hotkey->key + u')';
    }
    // One success is enough: with three of five registered, the count is 3 and the service is
    // active.
    m_active = count > 0;
    qCInfo(lcHotkeys).noquote() << "[HotkeyManager] Registration complete: " + QString::number(count)
            + "/5 active=" + (m_active ? "true" : "false");
    co_return count;
}

QCoro::Task<> HotkeyManagerService::unregisterAll()
{
    try {
        if (m_backend)
            m_backend->unregisterAll();
    } catch (const std::exception &e) {
        // The error stops here so that m_active is still cleared and registerAll can go on.
        qCWarning(lcHotkeys).noquote() << "[HotkeyManager] unregisterAll error (non-fatal):" << e.what();
    }
    m_active = false;
    co_return;
}

// Releases the grabs only. The event filter stays installed until destruction, so registerAll can
// be called again.
QCoro::Task<> HotkeyManagerService::dispose()
{
    QCoro::Task<> clear = unregisterAll();
    co_await clear;
}

void HotkeyManagerService::handlePress(int position)
{
    const QString role = roleNameForPosition(position);
    if (role.isEmpty()) {
        qCInfo(lcHotkeys).noquote() << "[HotkeyManager] No role for position" << position;
        return;
    }
    qCInfo(lcHotkeys).noquote() << "[HotkeyManager] Hotkey fired: position=" + QString::number(position)
            + " role=" + role;
    // If 2 and then 3 are pressed while the call for 1 is running, 3 overwrites 2 and only 1 and 3
    // are sent. The running loop picks up the slot, so a second loop is not started.
    m_waiting = position;
    if (!m_sending)
        runDetached(sendPresses(), QStringLiteral("role override"));
}

QCoro::Task<> HotkeyManagerService::sendPresses()
{
    // The service can be destroyed while the call below is awaited, so self is checked before
    // members are used again.
    QPointer<HotkeyManagerService> self(this);
    m_sending = true;
    while (self && m_waiting) {
        const int position = *m_waiting;
        // Emptied before the call so that a press arriving during it, even of the same position,
        // counts as new.
        m_waiting.reset();
        const QString role = roleNameForPosition(position);
        bool accepted = false;
        QString failure;
        try {
            // Without a callback the press counts as not accepted, but the event and the signal
            // below still follow.
            if (m_roleOverride) {
                QCoro::Task<bool> call = m_roleOverride(role);
                accepted = co_await call;
            }
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        if (!self)
            co_return;
        if (!failure.isEmpty()) {
            qCWarning(lcHotkeys).noquote() << "[HotkeyManager] callRoleOverride error:" << failure;
            if (m_report)
                m_report(failure, QStringLiteral("role_override_hotkey_failed"));
        } else if (!accepted) {
            qCInfo(lcHotkeys).noquote() << "[HotkeyManager] /role_override returned non-success for role=" + role
                    + " (Coach offline or pipeline not running — no action taken)";
        }
        if (m_logEvent)
            m_logEvent(QStringLiteral("b_role_override_hotkey_fired"),
                { { QStringLiteral("position"), position }, { QStringLiteral("role"), role } });
        // Emitted after failures too, with accepted false. A connected slot may delete the
        // service, which is why both the loop condition and the final reset test self.
        Q_EMIT roleOverrideSent(position, role, accepted);
    }
    if (self)
        m_sending = false;
}

} // namespace quorvalis
