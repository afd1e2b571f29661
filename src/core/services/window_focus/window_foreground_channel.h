#pragma once

// The application's client of "quorvalis/window". A method the runner
// reports as not implemented is remembered for the rest of the process and
// never asked again; any other failure gives no answer for that one call.

#include "core/services/window_focus/window_channel.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace quorvalis {

struct ForegroundProcess
{
    std::optional<QString> exe;
    bool isOwn = false;
    qint64 pid = 0;
};

class WindowForegroundChannel : public QObject
{
    Q_OBJECT

public:
    explicit WindowForegroundChannel(WindowChannel *channel, QObject *parent = nullptr);

    // Focus, or nothing when the runner cannot tell.
    QCoro::Task<std::optional<bool>> isAppActive();
    QCoro::Task<bool> bringToForeground();
    QCoro::Task<bool> flashTaskbar();
    QCoro::Task<bool> stopFlash();
    QCoro::Task<bool> showNoActivate();
    QCoro::Task<std::optional<ForegroundProcess>> foregroundProcess();

    bool isAppActiveSupported() const { return !m_isAppActiveMissing; }
    bool isNoActivateSupported() const { return !m_noActivateMissing; }

    // The one handler of the runner's "appActivation"; nothing removes it.
    void setAppActivationHandler(std::function<void(bool)> handler) { m_activationHandler = std::move(handler); }

private:
    QCoro::Task<std::optional<QVariant>> call(QString method, bool *missingFlag);
    QCoro::Task<bool> callBool(QString method, bool *missingFlag);
    void onIncomingCall(const QString &method, const QVariant &arguments);

    QPointer<WindowChannel> m_channel;
    std::function<void(bool)> m_activationHandler;
    bool m_isAppActiveMissing = false;
    bool m_bringToForegroundMissing = false;
    bool m_noActivateMissing = false;
};

} // namespace quorvalis
