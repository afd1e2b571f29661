#pragma once

// The runner's side of the method channel "quorvalis/window": what the
// window's host offers to the application about its window in the operating
// system. Calls carry no arguments; the runner answers with a value, with
// "not implemented" (it cannot do that on this platform), or with an error.
// It calls the application with "appActivation" when the window is
// activated or deactivated.

#include <QObject>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

namespace quorvalis {

struct MethodReply
{
    enum class Kind { Value, NotImplemented, Error };
    Kind kind = Kind::Value;
    QVariant value; // absent (invalid) when the runner gave none

    static MethodReply of(QVariant v) { return { Kind::Value, std::move(v) }; }
    static MethodReply notImplemented() { return { Kind::NotImplemented, {} }; }
    static MethodReply error() { return { Kind::Error, {} }; }
};

class WindowChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kName = "quorvalis/window";

    using QObject::QObject;
    ~WindowChannel() override = default;

    // "isAppActive", "bringToForeground", "flashTaskbar", "stopFlash",
    // "showNoActivate", "foregroundExe".
    virtual QCoro::Task<MethodReply> invokeMethod(QString method) = 0;

Q_SIGNALS:
    // The runner's "appActivation" call with its arguments.
    void incomingCall(const QString &method, const QVariant &arguments);
};

} // namespace quorvalis
