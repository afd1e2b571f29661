#pragma once

// The monitor view kit's tokens: its two text styles, its tones and its
// number texts, for the monitor screen and its subprocesses card only.

#include "core/theme/text_style.h"
#include "presentation/screens/performance_monitor/perf_view_texts.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

QColor monitorToneColor(MonitorTone tone);
// The monospace style of tables, the status line's route and the labels.
TextStyle perfMonoStyle();
// Column labels and status chips.
TextStyle perfHeaderStyle();

class PerfKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(quorvalis::TextStyle mono READ mono CONSTANT)
    Q_PROPERTY(quorvalis::TextStyle header READ header CONSTANT)
    Q_PROPERTY(QColor good READ good CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor critical READ critical CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor value READ value CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    // The cards' and tiles' backgrounds and the tables' hairline.
    Q_PROPERTY(QColor sectionBackground READ sectionBackground CONSTANT)
    Q_PROPERTY(QColor tileBackground READ tileBackground CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)

public:
    using QObject::QObject;

    static TextStyle mono() { return perfMonoStyle(); }
    static TextStyle header() { return perfHeaderStyle(); }
    static QColor good() { return monitorToneColor(MonitorTone::good); }
    static QColor warning() { return monitorToneColor(MonitorTone::warning); }
    static QColor critical() { return monitorToneColor(MonitorTone::critical); }
    static QColor muted() { return monitorToneColor(MonitorTone::muted); }
    static QColor secondary() { return monitorToneColor(MonitorTone::secondary); }
    static QColor value() { return monitorToneColor(MonitorTone::value); }
    static QColor accent() { return monitorToneColor(MonitorTone::accent); }
    static QColor sectionBackground();
    static QColor tileBackground();
    static QColor hairline();

    // A tone by name ("warning"), or `fallback` for an empty or unknown one.
    Q_INVOKABLE static QColor toneColor(const QString &tone, const QColor &fallback);
    // The monospace face at another size and weight (table cells, labels).
    Q_INVOKABLE static QFont monoFont(qreal pixelSize, int weight);
    // The icons the screen's cells and buttons draw, by name ("warning").
    Q_INVOKABLE static QUrl icon(const QString &name);
    Q_INVOKABLE static QString fmtMs(double ms);
    Q_INVOKABLE static QString fmtMb(double mb);
    // An undefined or null value reads "—".
    Q_INVOKABLE static QString fmtPctValue(const QVariant &pct, int decimals = 1);
    Q_INVOKABLE static QString fmtRatio(double ratio);
};

} // namespace quorvalis
