#include "presentation/widgets/common/custom_dialog_result.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <qcorosignal.h>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcDialogs, "quorvalis.dialogs")

void DialogResult::resolve(const QVariant &value)
{
    if (m_finished)
        return;
    m_finished = true;
    m_value = value;
    Q_EMIT resolved(value);
}

DialogService::DialogService(QObject *parent) : QObject(parent)
{ }

DialogService &DialogService::instance()
{
    static DialogService *service = new DialogService(nullptr);
    return *service;
}

DialogService *DialogService::create(QQmlEngine *, QJSEngine *)
{
    DialogService *service = &instance();
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

void DialogService::registerHost(QObject *host)
{
    if (m_host == host)
        return;
    m_host = host;
    Q_EMIT hostMountedChanged();
}

void DialogService::unregisterHost(QObject *host)
{
    if (m_host != host)
        return;
    m_host = nullptr;
    Q_EMIT hostMountedChanged();
}

DialogResult *DialogService::show(QQmlComponent *dialog, const QVariantMap &properties)
{
    auto *result = new DialogResult(this);
    QJSEngine::setObjectOwnership(result, QJSEngine::CppOwnership);
    // The result lives until it is answered and the event loop turns.
    connect(result, &DialogResult::resolved, result, &QObject::deleteLater);
    if (!m_host || !dialog) {
        qCWarning(lcDialogs) << "no dialog host; the dialog was not shown";
        QMetaObject::invokeMethod(
            result, [result] { result->resolve(); }, Qt::QueuedConnection);
        return result;
    }
    Q_EMIT showRequested(dialog, properties, result);
    return result;
}

QCoro::Task<QVariant> awaitDialogAnswer(DialogResult *answer)
{
    // The answer deletes itself once resolved, and the wait resumes through a
    // queued call that a deleted sender takes with it: the wait is on a relay
    // that lives as long as this frame.
    DialogResult relay;
    if (answer)
        QObject::connect(
            answer, &DialogResult::resolved, &relay, [&relay](const QVariant &value) { relay.resolve(value); });
    else
        relay.resolve();
    if (relay.finished())
        co_return relay.value();
    auto resolved = qCoro(&relay, &DialogResult::resolved);
    co_return co_await resolved;
}

} // namespace quorvalis
