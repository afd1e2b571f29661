#pragma once

// What the overall score card decides from its inputs and its box: the band
// a score falls in, the caption, the watermark's size, and whether the
// caption and the band text share a line.

#include "core/theme/text_style.h"
#include "presentation/screens/performance/skin/perf_skin.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

struct OverallScoreBand
{
    // The role insights' verdicts, in their declared order.
    enum class Verdict { strength, inconsistent, areaToImprove };

    Verdict verdict = Verdict::inconsistent;
    PerfTone tone = PerfTone::warn;
    QString text;
};

struct OverallScoreRules
{
    static constexpr qreal kCompactBelowWidth = 420;
    static constexpr qreal kShortBelowHeight = 180;
    static constexpr qreal kWatermarkMax = 190;
    static constexpr qreal kCaptionGap = 8;

    // Below 4, below 7, 7 and above; a score that is not a number reads as
    // inconsistent.
    static OverallScoreBand bandFor(double score);
    static QString captionText(qint64 matches);
    // 190 unless the card is compact and its height is known, then that
    // height held to 0..190.
    static qreal watermarkSizeFor(bool compact, qreal availableHeight);
    static bool isCompact(qreal availableWidth) { return availableWidth < kCompactBelowWidth; }
    static bool isShort(qreal availableHeight) { return availableHeight < kShortBelowHeight; }
    // Only a compact card that is not short stacks, and only when the two
    // texts and their gap are wider than the line.
    static bool captionStacks(bool compact, bool isShort, qreal availableWidth, qreal captionWidth, qreal bandWidth);
    // A single line's advance in a style.
    static qreal textWidth(const TextStyle &style, const QString &text);
};

class OverallScoreRulesQml : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(OverallScoreRules)
    QML_SINGLETON

public:
    using QObject::QObject;

    // A PerfTone index.
    Q_INVOKABLE static int bandTone(double score) { return int(OverallScoreRules::bandFor(score).tone); }
    Q_INVOKABLE static QString bandText(double score) { return OverallScoreRules::bandFor(score).text; }
    Q_INVOKABLE static QString captionText(double matches);
    Q_INVOKABLE static qreal watermarkSizeFor(bool compact, qreal availableHeight)
    {
        return OverallScoreRules::watermarkSizeFor(compact, availableHeight);
    }
    Q_INVOKABLE static bool isCompact(qreal width) { return OverallScoreRules::isCompact(width); }
    Q_INVOKABLE static bool isShort(qreal height) { return OverallScoreRules::isShort(height); }
    // Measures the caption in DsType.small and the band text in
    // DsType.eyebrow.
    Q_INVOKABLE static bool captionStacks(
        bool compact, bool isShort, qreal availableWidth, const QString &caption, const QString &band);
    // Where a TabularText in the style draws its baseline, from its top.
    Q_INVOKABLE static qreal baselineOf(const quorvalis::TextStyle &style);
};

} // namespace quorvalis
