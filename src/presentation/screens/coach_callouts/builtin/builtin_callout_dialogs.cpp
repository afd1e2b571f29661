/*
 * Opens the built-in tab's dialogs and turns their loosely typed answers into optional C++ values.
 * Each collaborator packs its arguments into properties, waits in askCalloutDialog, then checks
 * the type of the answer, so a dismissed dialog comes back as none and not as a zero or false.
 * CalloutTexts offers the shared text rules to QML, converting between JavaScript doubles and
 * whole seconds on the way.
 */
#include "builtin_callout_dialogs.h"

#include "builtin_callouts_controller.h"
#include "presentation/screens/coach_callouts/logic/callout_text_rules.h"
#include "presentation/widgets/common/custom_dialog_result.h"

#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <qcorosignal.h>

#include <cmath>
#include <limits>

namespace quorvalis {

namespace {

const QString kDialogFolder = QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/presentation/screens/coach_callouts/builtin/");

QQmlComponent *componentFor(QQmlEngine *engine, const QString &file)
{
    // One component per file and engine, made on first use.
    static QHash<QString, QPointer<QQmlComponent>> components;
    // The file alone is the key, so a call with another engine replaces the entry, while the
    // earlier component stays with the engine that parents it. When an engine is destroyed its
    // component goes too, the QPointer turns null and the next call builds a new one.
    QPointer<QQmlComponent> &held = components[file];
    if (!held || held->engine() != engine)
        held = new QQmlComponent(engine, QUrl(kDialogFolder + file), engine);
    return held;
}

QVariantList clashRows(const QList<CalloutClash> &clashes)
{
    // The list is capped at kCalloutClashDialogRows; confirmClashes passes the full count
    // separately for the line about the rest.
    QVariantList rows;
    for (qsizetype i = 0; i < std::min<qsizetype>(kCalloutClashDialogRows, clashes.size()); ++i)
        rows.append(QVariantMap {
            { QStringLiteral("time"), formatMmss(clashes[i].second) },
            { QStringLiteral("label"), clashes[i].label },
        });
    return rows;
}

// A double from QML as whole seconds, held inside 64 bits.
qint64 wholeSeconds(double seconds)
{
    // NaN would pass through the clamp below, and converting it to an integer is undefined.
    if (!std::isfinite(seconds))
        return 0;
    // Truncation goes toward zero, so 90.9 gives 90 and -1.5 gives -1. The bounds sit just inside
    // the 64-bit range of about 9.22e18, which keeps the cast defined.
    return qint64(std::clamp(std::trunc(seconds), -9.0e18, 9.0e18));
}

} // namespace

std::optional<qint64> calloutThresholdFromText(const QString &text)
{
    return parseCalloutWholeNumber(text);
}

// The arguments are taken by value because the coroutine's frame must still hold them while the
// dialog is open. A host that has no QML engine ends the same way as no host: an invalid QVariant,
// without waiting.
QCoro::Task<QVariant> askCalloutDialog(QString file, QVariantMap properties)
{
    QObject *host = DialogService::instance().host();
    QQmlEngine *engine = host ? qmlEngine(host) : nullptr;
    if (!engine)
        co_return QVariant();
    QQmlComponent *component = componentFor(engine, file);
    DialogResult *answer = DialogService::instance().show(component, properties);
    // The answer deletes itself once resolved; wait on a relay that lives
    // as long as this frame.
    DialogResult relay;
    QObject::connect(answer, &DialogResult::resolved, &relay, [&relay](const QVariant &value) { relay.resolve(value); });
    auto resolved = qCoro(&relay, &DialogResult::resolved);
    const QVariant value = co_await resolved;
    co_return value;
}

void BuiltinCalloutsCollaborators::useAppDialogs()
{
    // These coroutine lambdas capture nothing and take their arguments by value, so a waiting
    // dialog does not depend on this object or on the caller's strings.
    pickTime = [](QString title, qint64 start, int maxMinutes) -> QCoro::Task<std::optional<qint64>> {
        QVariantMap properties;
        properties.insert(QStringLiteral("title"), title);
        properties.insert(QStringLiteral("startSeconds"), double(start));
        properties.insert(QStringLiteral("maxMinutes"), maxMinutes);
        const QVariant v = co_await askCalloutDialog(QStringLiteral("MmssWheelPickerDialog.qml"), std::move(properties));
        // None is told apart from a picked time of 0, which is a real answer.
        if (!v.isValid() || v.isNull() || !v.canConvert<double>())
            co_return std::nullopt;
        co_return wholeSeconds(v.toDouble());
    };
    reword = [](QString ruleId, QString defaultWords, QString currentWords) -> QCoro::Task<std::optional<QString>> {
        QVariantMap properties;
        properties.insert(QStringLiteral("ruleName"), quorvalis::humanizeRuleId(ruleId));
        properties.insert(QStringLiteral("defaultWords"), defaultWords);
        properties.insert(QStringLiteral("currentWords"), currentWords);
        const QVariant v = co_await askCalloutDialog(QStringLiteral("CalloutRewordDialog.qml"), std::move(properties));
        // The type is tested instead of converted, so an empty string still counts as an answer
        // while null or a number does not.
        if (v.typeId() != QMetaType::QString)
            co_return std::nullopt;
        co_return v.toString();
    };
    askScope = [](QString verb, QString ruleName, QString roleLabel) -> QCoro::Task<std::optional<QString>> {
        QVariantMap properties;
        properties.insert(QStringLiteral("verb"), verb);
        properties.insert(QStringLiteral("ruleName"), ruleName);
        properties.insert(QStringLiteral("roleLabel"), roleLabel);
        const QVariant v = co_await askCalloutDialog(QStringLiteral("CalloutScopeDialog.qml"), std::move(properties));
        if (v.typeId() != QMetaType::QString)
            co_return std::nullopt;
        co_return v.toString();
    };
    editThreshold = [](QString ruleId, qint64 current, qint64 defaultValue) -> QCoro::Task<std::optional<qint64>> {
        QVariantMap properties;
        properties.insert(QStringLiteral("ruleName"), quorvalis::humanizeRuleId(ruleId));
        properties.insert(QStringLiteral("currentText"), QString::number(current));
        properties.insert(QStringLiteral("defaultText"), QString::number(defaultValue));
        const QVariant v = co_await askCalloutDialog(QStringLiteral("CalloutThresholdDialog.qml"), std::move(properties));
        if (v.typeId() != QMetaType::QString)
            co_return std::nullopt;
        // The dialog answers with raw text; text that is no whole number gives none, just as a
        // dismissal does.
        co_return calloutThresholdFromText(v.toString());
    };
    confirmClashes = [](QList<CalloutClash> clashes) -> QCoro::Task<std::optional<bool>> {
        QVariantMap properties;
        properties.insert(QStringLiteral("body"), calloutClashBody(clashes.size()));
        properties.insert(QStringLiteral("rows"), clashRows(clashes));
        properties.insert(QStringLiteral("moreLine"), calloutClashMoreLine(clashes.size()));
        const QVariant v = co_await askCalloutDialog(QStringLiteral("CalloutClashDialog.qml"), std::move(properties));
        // Converting an invalid answer would give false, so the test keeps a dismissal apart from
        // an explicit refusal.
        if (v.typeId() != QMetaType::Bool)
            co_return std::nullopt;
        co_return v.toBool();
    };
}

QString CalloutTexts::validate(const QString &text)
{
    return validateCalloutText(text).value_or(QString());
}

QVariant CalloutTexts::parseMmss(const QString &text)
{
    const std::optional<qint64> seconds = quorvalis::parseMmss(text);
    // A null pointer in the variant reaches QML as null, where an invalid variant would arrive as
    // undefined.
    return seconds ? QVariant(double(*seconds)) : QVariant::fromValue(nullptr);
}

QString CalloutTexts::formatMmss(double seconds)
{
    // Fractions are dropped before formatting: 65.9 is shown as 65 seconds.
    return quorvalis::formatMmss(wholeSeconds(seconds));
}

QString CalloutTexts::humanizeRuleId(const QString &ruleId)
{
    return quorvalis::humanizeRuleId(ruleId);
}

QVariantList CalloutTexts::wheelStart(double seconds, int maxMinutes)
{
    const auto [m, s] = mmssWheelStart(wholeSeconds(seconds), maxMinutes);
    return { m, s };
}

QVariant CalloutTexts::thresholdFromText(const QString &text)
{
    const std::optional<qint64> value = calloutThresholdFromText(text);
    // Zero is a valid threshold, so QML must compare the result with null and not test it for
    // truth.
    return value ? QVariant(double(*value)) : QVariant::fromValue(nullptr);
}

QString CalloutTexts::clashBody(int count)
{
    return calloutClashBody(count);
}

QString CalloutTexts::clashMoreLine(int count)
{
    return calloutClashMoreLine(count);
}

} // namespace quorvalis
