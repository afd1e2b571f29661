/*
 * Holds the arithmetic and text styles of the faction win rate card and exposes them to QML as a
 * singleton. Styles are computed afresh from the current text factor on each read, and a change of
 * scale emits one signal that makes QML read them again. Figure text and liquid motion are passed
 * straight to the liquid painter's functions, so both sides share one formula.
 */
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/faction_winrate.h"

#include "core/theme/app_colors.h"
#include "presentation/screens/performance/performance_profile_widget/faction_winrate/liquid_painter.h"

#include <QQmlEngine>

#include <algorithm>
#include <limits>

namespace quorvalis {

int factionCountSum(std::initializer_list<int> counts)
{
    // A handful of ints cannot pass the range of 64 bits.
    qint64 sum = 0;
    for (const int count : counts)
        sum += count;
    // Clamping comes before the narrowing cast: 2147483647 + 1 is held in 64 bits and comes out as
    // 2147483647.
    return int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

TextStyle FactionType::chipLabel(qreal f)
{
    return TextStyle::make(FontFamily::RobotoMono, 10 * f, 500, std::nullopt, 0.8, AppColors::textSecondary);
}

TextStyle FactionType::chipValue(qreal f)
{
    return TextStyle::make(FontFamily::Rajdhani, 23 * f, 700, std::nullopt, std::nullopt, AppColors::textBright, true);
}

TextStyle FactionType::matchesValue(qreal f)
{
    return TextStyle::make(FontFamily::Rajdhani, 17 * f, 700, std::nullopt, std::nullopt, AppColors::textBright, true);
}

TextStyle FactionType::badge(qreal f)
{
    // No colour is set here, unlike in the other styles, as the badge takes its side's accent.
    return TextStyle::make(FontFamily::Rajdhani, 11 * f, 700, std::nullopt, 1.2, std::nullopt);
}

TextStyle FactionType::sphereFigure(qreal f)
{
    return TextStyle::make(FontFamily::Rajdhani, 27 * f, 800, std::nullopt, -0.2, QColor(Qt::white), true);
}

FactionWinrateQml::FactionWinrateQml(AppScale &scale, QObject *parent) : QObject(parent), m_scale(scale)
{
    // A single signal serves all five style properties because each depends on the same factor.
    connect(&m_scale, &AppScale::factorsChanged, this, &FactionWinrateQml::changed);
}

FactionWinrateQml *FactionWinrateQml::create(QQmlEngine *engine, QJSEngine *)
{
    // The engine becomes the parent and so deletes the instance, while the scale is held by
    // reference and must outlive it.
    return new FactionWinrateQml(AppScale::instance(), engine);
}

QString FactionWinrateQml::figureText(double percentage)
{
    return liquidFigureText(percentage);
}

double FactionWinrateQml::wavePhase(double offset, double progress)
{
    return liquidWavePhase(offset, progress);
}

double FactionWinrateQml::bobAt(double offset, double progress)
{
    return liquidBobAt(offset, progress);
}

} // namespace quorvalis
