/*
 * Opens the unsaved-changes dialog in the dialog host, waits for its answer and turns that string
 * into a guard choice. Without a host or a QML engine it gives no choice at once.
 */
#include "presentation/screens/coach_callouts/screen/callout_unsaved_dialog.h"

#include "presentation/widgets/common/custom_dialog_result.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>

namespace quorvalis {

namespace {

const QUrl kDialogUrl(
    QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/presentation/screens/coach_callouts/screen/CalloutUnsavedDialog.qml"));

// Keeps one component and reuses it while the engine stays the same; a component is bound to its
// engine, so another engine gets a new one. The engine is also its parent and deletes it, after
// which the QPointer is null and the next call creates it again.
QQmlComponent *dialogFor(QQmlEngine *engine)
{
    static QPointer<QQmlComponent> component;
    if (!component || component->engine() != engine) {
        delete component;
        component = new QQmlComponent(engine, kDialogUrl, engine);
    }
    return component;
}

} // namespace

// The match is case-sensitive, and an invalid variant converts to an empty string, which gives no
// choice.
std::optional<CoachCalloutsScreenController::GuardAnswer> guardAnswerFrom(const QVariant &value)
{
    using Answer = CoachCalloutsScreenController::GuardAnswer;
    const QString choice = value.toString();
    if (choice == QLatin1String("save"))
        return Answer::Save;
    if (choice == QLatin1String("discard"))
        return Answer::Discard;
    if (choice == QLatin1String("cancel"))
        return Answer::Cancel;
    return std::nullopt;
}

QCoro::Task<std::optional<CoachCalloutsScreenController::GuardAnswer>> askUnsavedCalloutChanges(
    QString title, QString body)
{
    QObject *host = DialogService::instance().host();
    QQmlEngine *engine = host ? qmlEngine(host) : nullptr;
    if (!engine)
        co_return std::nullopt;
    DialogResult *result = DialogService::instance().show(
        dialogFor(engine), { { QStringLiteral("title"), title }, { QStringLiteral("body"), body } });
    co_return guardAnswerFrom(co_await awaitDialogAnswer(result));
}

} // namespace quorvalis
