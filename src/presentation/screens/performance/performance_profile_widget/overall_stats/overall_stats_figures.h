#pragma once

// What the overall stats panel writes: its title, the win rate figure and
// its tone, the streak and duration figures, and whether the win and loss
// tags show. The panel itself only lays these out.

#include "presentation/screens/performance/skin/perf_skin.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

struct OverallStatsFigure
{
    QString text;
    QColor color;
};

struct OverallStatsFigures
{
    // "All roles" before any match, else "Last <N> matches, all roles".
    static QString title(qint64 totalMatches);
    // No decimals, then "%" (52.6 gives "53%"); a figure that cannot be shown
    // gives "0%".
    static QString winRateText(double winRate);
    // From the unrounded value: 50 or more is radiant, anything else (NaN
    // included) dire, so 49.6 reads "50%" on a dire meter.
    static PerfTone winRateTone(double winRate);
    // The tags show only when there is a game to count; the sum saturates.
    static bool showsTags(qint64 wins, qint64 losses);
    // Whether the streak text is a winning one ("W3", "w2").
    static bool isWinningStreak(const QString &streak);
    static OverallStatsFigure streak(const QString &streak);
    static OverallStatsFigure duration(const QString &duration);
};

class OverallStatsFiguresQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(OverallStatsFigures)
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString title(double totalMatches);
    Q_INVOKABLE static QString winRateText(double winRate) { return OverallStatsFigures::winRateText(winRate); }
    // A PerfTone index.
    Q_INVOKABLE static int winRateTone(double winRate) { return int(OverallStatsFigures::winRateTone(winRate)); }
    Q_INVOKABLE static bool showsTags(double wins, double losses);
    Q_INVOKABLE static QString streakText(const QString &streak) { return OverallStatsFigures::streak(streak).text; }
    Q_INVOKABLE static QColor streakColor(const QString &streak) { return OverallStatsFigures::streak(streak).color; }
    Q_INVOKABLE static QString durationText(const QString &duration)
    {
        return OverallStatsFigures::duration(duration).text;
    }
    Q_INVOKABLE static QColor durationColor(const QString &duration)
    {
        return OverallStatsFigures::duration(duration).color;
    }
};

} // namespace quorvalis
