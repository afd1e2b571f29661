/*
 * Asks a yes or no question through the shared dialog service and reduces whatever comes back to a
 * bool. QML calls show on the singleton and listens to the result, while C++ awaits
 * showSettingsConfirm, which goes through the same show.
 */
#include "presentation/widgets/settings/settings_confirm.h"

#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>

namespace quorvalis {

namespace {

const QUrl kDialogUrl(
    QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/presentation/widgets/settings/SettingsConfirmDialog.qml"));

} // namespace

SettingsConfirm &SettingsConfirm::instance()
{
    // Allocated once without a parent and never deleted, so references to it stay valid until the
    // process ends.
    static SettingsConfirm *confirm = new SettingsConfirm(nullptr);
    return *confirm;
}

SettingsConfirm *SettingsConfirm::create(QQmlEngine *, QJSEngine *)
{
    SettingsConfirm *confirm = &instance();
    // Without this the QML engine could take ownership and delete the object that C++ still uses.
    QJSEngine::setObjectOwnership(confirm, QJSEngine::CppOwnership);
    return confirm;
}

DialogResult *SettingsConfirm::show(
    const QString &title, const QString &body, const QString &confirmLabel, bool destructive)
{
    auto *answer = new DialogResult(this);
    QJSEngine::setObjectOwnership(answer, QJSEngine::CppOwnership);
    // The answer deletes itself after resolving, so callers must take the value from the signal
    // and not keep the pointer.
    connect(answer, &DialogResult::resolved, answer, &QObject::deleteLater);
    QObject *host = DialogService::instance().host();
    QQmlEngine *engine = host ? qmlEngine(host) : nullptr;
    if (!engine) {
        // Queued, so the caller gets the answer and can connect to it before it resolves to false.
        QMetaObject::invokeMethod(
            answer, [answer] { answer->resolve(false); }, Qt::QueuedConnection);
        return answer;
    }
    // A component is bound to its engine, so it is reused only while the host's engine stays the
    // same.
    if (!m_component || m_component->engine() != engine)
        m_component = new QQmlComponent(engine, kDialogUrl, this);
    DialogResult *inner = DialogService::instance().show(m_component,
        { { QStringLiteral("title"), title }, { QStringLiteral("body"), body },
            { QStringLiteral("confirmLabel"), confirmLabel }, { QStringLiteral("destructive"), destructive } });
    connect(inner, &DialogResult::resolved, answer,
        [answer](const QVariant &value) { answer->resolve(value.typeId() == QMetaType::Bool && value.toBool()); });
    return answer;
}

QCoro::Task<bool> showSettingsConfirm(QString title, QString body, SettingsConfirmOptions options)
{
    DialogResult *answer = SettingsConfirm::instance().show(title, body, options.confirmLabel, options.destructive);
    const QVariant value = co_await awaitDialogAnswer(answer);
    co_return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace quorvalis
