/*
 * Wraps the "quorvalis/window" channel in typed coroutines. Each request goes through call(),
 * which turns a missing channel, an exception, an error reply or an invalid value into no answer,
 * and sets the caller's flag when the runner lacks the method. The public methods then check the
 * type of the value, since the reply is an untyped QVariant. In the other direction,
 * onIncomingCall passes the runner's activation messages to the one installed handler.
 */
#include "core/services/window_focus/window_foreground_channel.h"

namespace quorvalis {

WindowForegroundChannel::WindowForegroundChannel(WindowChannel *channel, QObject *parent)
    : QObject(parent), m_channel(channel)
{
    if (channel)
        connect(channel, &WindowChannel::incomingCall, this, &WindowForegroundChannel::onIncomingCall);
}

QCoro::Task<std::optional<QVariant>> WindowForegroundChannel::call(QString method, bool *missingFlag)
{
    // m_channel is a QPointer, so a channel destroyed in the meantime reads as null and gives no
    // answer.
    if (*missingFlag || !m_channel)
        co_return std::nullopt;
    QPointer<WindowForegroundChannel> self(this);
    MethodReply reply;
    try {
        QCoro::Task<MethodReply> pending = m_channel->invokeMethod(method);
        reply = co_await pending;
    } catch (...) {
        co_return std::nullopt;
    }
    // This object may be deleted while the reply is pending. missingFlag points into it, so this
    // check has to come before the write below.
    if (!self)
        co_return std::nullopt;
    if (reply.kind == MethodReply::Kind::NotImplemented) {
        *missingFlag = true;
        co_return std::nullopt;
    }
    if (reply.kind == MethodReply::Kind::Error || !reply.value.isValid())
        co_return std::nullopt;
    co_return reply.value;
}

QCoro::Task<bool> WindowForegroundChannel::callBool(QString method, bool *missingFlag)
{
    QCoro::Task<std::optional<QVariant>> pending = call(std::move(method), missingFlag);
    const std::optional<QVariant> value = co_await pending;
    // The type is tested first because toBool() would also convert numbers and strings. No answer
    // becomes false here.
    co_return value && value->typeId() == QMetaType::Bool && value->toBool();
}

QCoro::Task<std::optional<bool>> WindowForegroundChannel::isAppActive()
{
    QCoro::Task<std::optional<QVariant>> pending = call(QStringLiteral("isAppActive"), &m_isAppActiveMissing);
    const std::optional<QVariant> value = co_await pending;
    // Unlike callBool, this keeps "unknown" apart from "not active".
    if (!value || value->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return value->toBool();
}

QCoro::Task<bool> WindowForegroundChannel::bringToForeground()
{
    return callBool(QStringLiteral("bringToForeground"), &m_bringToForegroundMissing);
}

QCoro::Task<bool> WindowForegroundChannel::flashTaskbar()
{
    // Shares its flag with stopFlash, showNoActivate and foregroundProcess: one of them reported
    // as not implemented switches off all four.
    return callBool(QStringLiteral("flashTaskbar"), &m_noActivateMissing);
}

QCoro::Task<bool> WindowForegroundChannel::stopFlash()
{
    return callBool(QStringLiteral("stopFlash"), &m_noActivateMissing);
}

QCoro::Task<bool> WindowForegroundChannel::showNoActivate()
{
    return callBool(QStringLiteral("showNoActivate"), &m_noActivateMissing);
}

QCoro::Task<std::optional<ForegroundProcess>> WindowForegroundChannel::foregroundProcess()
{
    QCoro::Task<std::optional<QVariant>> pending = call(QStringLiteral("foregroundExe"), &m_noActivateMissing);
    const std::optional<QVariant> value = co_await pending;
    if (!value || value->typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    const QVariantMap map = value->toMap();
    const QVariant pid = map.value(QStringLiteral("pid"));
    const bool pidIsInteger = pid.typeId() == QMetaType::Int || pid.typeId() == QMetaType::LongLong
        || pid.typeId() == QMetaType::UInt || pid.typeId() == QMetaType::ULongLong;
    // Without an integer pid there is no result, whereas a missing exe only leaves that field
    // empty.
    if (!pidIsInteger)
        co_return std::nullopt;
    ForegroundProcess process;
    process.pid = pid.toLongLong();
    const QVariant exe = map.value(QStringLiteral("exe"));
    if (exe.typeId() == QMetaType::QString)
        process.exe = exe.toString();
    const QVariant ownPid = map.value(QStringLiteral("ownPid"));
    // A missing ownPid counts as another process.
    process.isOwn = ownPid.isValid() && ownPid.toLongLong() == process.pid;
    co_return process;
}

void WindowForegroundChannel::onIncomingCall(const QString &method, const QVariant &arguments)
{
    // Activations that arrive before a handler is set are dropped, not queued.
    if (method != QLatin1String("appActivation") || !m_activationHandler)
        return;
    if (arguments.typeId() != QMetaType::QVariantMap)
        return;
    const QVariant active = arguments.toMap().value(QStringLiteral("active"));
    if (active.typeId() != QMetaType::Bool)
        return;
    m_activationHandler(active.toBool());
}

} // namespace quorvalis
