/*
 * Supplies the no-data page with its wording, its mode and its card dimensions. The mode read from
 * the route's extra value by isNoDataFrom selects one of two fixed text sets in noMatchDataTexts.
 * Card size is worked out separately from the window width, the row width and the scale factor, so
 * it does not depend on which set is shown or how many cards it holds.
 */
#include "presentation/screens/performance/no_data/no_match_data.h"

#include <QVariantMap>

#include <algorithm>

namespace quorvalis {

namespace {

// These are relative asset paths; the controller puts the module's resource prefix in front before
// QML sees them.
const QString kTrending = QStringLiteral("assets/icons/arrow_trending.svg");
const QString kSparkle = QStringLiteral("assets/icons/sparkle.svg");
const QString kRibbon = QStringLiteral("assets/icons/Ribbon.svg");

} // namespace

const NoMatchDataTexts &noMatchDataTexts(bool isNoData)
{
    // Both sets are built on the first call and live until the program ends, so callers may keep
    // the returned reference.
    static const NoMatchDataTexts noData {
        QStringLiteral("No Match Data Yet"),
        QStringLiteral("Start playing to see your performance analytics, AI insights, and hero mastery progress."),
        {
            { kTrending, QStringLiteral("Performance Tracking"),
                QStringLiteral("Track your stats, MMR, and win rate across all your matches") },
            { kSparkle, QStringLiteral("AI Insights"),
                QStringLiteral("Get personalized recommendations to improve your gameplay") },
            { kRibbon, QStringLiteral("Hero Mastery"), QStringLiteral("Discover your best heroes and learn new ones") },
        },
        QStringLiteral("Start Your First Match"),
        QStringLiteral("Your performance data will appear here after your first match"),
    };
    static const NoMatchDataTexts privateData {
        QStringLiteral("We Can't Access Your Match Data"),
        QStringLiteral("Your match history is set to private. Head to Dota 2 \u2192 Settings \u2192 Social \u2192 "
                       "enable \"Expose Public Match Data.\" Takes about 30 seconds."),
        {
            { kTrending, QStringLiteral("Your Baseline"),
                QStringLiteral("Your gameplay history becomes the foundation for every insight and recommendation.") },
            { kSparkle, QStringLiteral("Quorvalis Score"),
                QStringLiteral("A deep analysis of every match, distilled into one metric.") },
            { kRibbon, QStringLiteral("Hero Recommendations"),
                QStringLiteral("Tailored picks based on your playstyle and the current meta.") },
            { kTrending, QStringLiteral("Coach-Backed Analysis"),
                QStringLiteral("Frameworks built with expert Dota 2 coaches.") },
        },
        QStringLiteral("Try Again"),
        QStringLiteral("Connect your Steam account and let Quorvalis track your journey to greatness"),
    };
    return isNoData ? noData : privateData;
}

bool isNoDataFrom(const QVariant &extra)
{
    // An absent extra value is an invalid QVariant and takes this exit too.
    if (extra.typeId() != QMetaType::QVariantMap)
        return true;
    const QVariant value = extra.toMap().value(QStringLiteral("isNoData"));
    // The type is tested before the value because toBool would convert other kinds: an integer 0
    // would read as false, while here it reads as true.
    return value.typeId() == QMetaType::Bool ? value.toBool() : true;
}

FeatureCardSize featureCardSize(qreal windowWidth, qreal available, qreal widthFactor)
{
    // The side margins and gaps scale with the factor, but the 600 and 1200 limits are compared
    // with the unscaled window width.
    const qreal sides = 2 * 16 * widthFactor;
    const qreal gap = 24 * widthFactor;
    FeatureCardSize size;
    if (windowWidth < 600) {
        size = { available - sides, 180, 1 };
    } else if (windowWidth < 1200) {
        // With 1000 available and a factor of 1 this is (1000 - 32 - 24) / 2 = 472 for each card.
        size = { (available - sides - gap) / 2, 200, 2 };
    } else {
        // Four cards have three gaps between them: 1400 available at factor 1 gives (1400 - 32 -
        // 72) / 4 = 324.
        size = { (available - sides - 3 * gap) / 4, 200, 4 };
    }
    // A row narrower than its own margins would give a negative width, so it stops at 0.
    size.width = std::max<qreal>(0, size.width);
    return size;
}

} // namespace quorvalis
