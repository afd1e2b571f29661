#pragma once

// The built-in tab's dialogs as the app shows them (through the dialog host
// at the window's root), and the text rules the callout editors' QML reads.
// The dialogs' own rules that are not layout live here so they can be
// checked without a window.

#include "presentation/screens/coach_callouts/logic/callout_clash.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

// The threshold editor's answer: the trimmed text as a whole number, or
// none when it is not one (or does not fit 64 bits).
std::optional<qint64> calloutThresholdFromText(const QString &text);

// Opens the dialog in `file` (under the module's resources) with the given
// properties and waits for its answer; none without a dialog host.
QCoro::Task<QVariant> askCalloutDialog(QString file, QVariantMap properties);

// Text rules and m:ss for the callout editors' QML.
class CalloutTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Empty when the text may be spoken.
    Q_INVOKABLE static QString validate(const QString &text);
    // A number of seconds, or null.
    Q_INVOKABLE static QVariant parseMmss(const QString &text);
    Q_INVOKABLE static QString formatMmss(double seconds);
    Q_INVOKABLE static QString humanizeRuleId(const QString &ruleId);
    // [minutes, seconds] where the wheel starts.
    Q_INVOKABLE static QVariantList wheelStart(double seconds, int maxMinutes);
    // A whole number, or null.
    Q_INVOKABLE static QVariant thresholdFromText(const QString &text);
    Q_INVOKABLE static QString clashBody(int count);
    Q_INVOKABLE static QString clashMoreLine(int count);
};

} // namespace quorvalis
