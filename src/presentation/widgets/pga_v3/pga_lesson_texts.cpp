/*
 * Turns a lesson fetch result into the banner kind and its texts. kindFor() picks the banner; the
 * request texts then depend on the availability, and the generating texts on the stage fields. The
 * texts for a finished lesson come from its view window and lesson count. Missing optional fields
 * lead to a default text or to no text.
 */
#include "presentation/widgets/pga_v3/pga_lesson_texts.h"

#include <algorithm>
#include <cmath>

namespace quorvalis::PgaLessonText {

// An empty role passes, so an unknown role does not rule the lesson out. "CARRY" passes too, but
// "carry " with a blank does not.
bool roleEligible(const QString &role)
{
    const QString lower = role.toLower();
    return lower.isEmpty() || lower == u"carry";
}

// No result yet means the skeleton. A ready result shows the cinematic banner only if it carries a
// complete lesson; otherwise the banner is hidden, not offered as a request.
PgaLessonBannerKind kindFor(const std::optional<LessonFetchResult> &result)
{
    if (!result)
        return PgaLessonBannerKind::skeleton;
    switch (result->availability) {
    case LessonAvailability::ready:
        return result->lesson && result->lesson->isComplete() ? PgaLessonBannerKind::cinematic
                                                              : PgaLessonBannerKind::hidden;
    case LessonAvailability::none:
        return PgaLessonBannerKind::hidden;
    case LessonAvailability::requestable:
    case LessonAvailability::generating:
    case LessonAvailability::expired:
    case LessonAvailability::unreachable:
        return PgaLessonBannerKind::request;
    }
    // Reached only by a value that has no case above.
    return PgaLessonBannerKind::hidden;
}

QString requestHeadline(const LessonFetchResult &result)
{
    return result.availability == LessonAvailability::expired ? kExpiredHeadline : kOfferHeadline;
}

QString requestBody(const LessonFetchResult &result)
{
    switch (result.availability) {
    case LessonAvailability::generating:
        return {};
    case LessonAvailability::expired:
        // A message that is present wins even if it is empty; the default stands in only for an
        // absent one.
        return result.message.value_or(kExpiredBody);
    default:
        return kOfferBody;
    }
}

bool showsButton(const LessonFetchResult &result)
{
    return result.availability != LessonAvailability::expired && result.availability != LessonAvailability::generating;
}

// Busy is checked first, so a retry under way reads "Requesting..." and not "Try again".
QString ctaLabel(bool busy, const LessonFetchResult &result)
{
    if (busy)
        return QStringLiteral("Requesting...");
    return result.retryOfFailed ? QStringLiteral("Try again") : QStringLiteral("Request lane lesson");
}

// Tied to showsButton(), so the quota is shown only where a request can be made. With 2 used, a
// limit of 5 and the period "May" it reads "2 of 5 requests used in May"; an absent used count
// reads as 0.
std::optional<QString> quotaText(const LessonFetchResult &result)
{
    if (!showsButton(result) || !result.limit)
        return std::nullopt;
    const QString period = result.period ? QStringLiteral(" in ") + *result.period : QStringLiteral(" this month");
    return QString::number(result.used.value_or(0)) + QStringLiteral(" of ") + QString::number(*result.limit)
        + QStringLiteral(" requests used") + period;
}

QString stageLabel(const LessonFetchResult &result)
{
    return result.stageLabel && !result.stageLabel->isEmpty() ? *result.stageLabel : kDefaultStage;
}

// The total is checked before it is used as a divisor. Stage 3 of 8 is 37.5 and rounds to 38;
// stage 9 of 8 is clamped to 8 and gives 100.
std::optional<int> generatingPercent(const LessonFetchResult &result)
{
    if (!result.stageIndex || !result.stageTotal || *result.stageTotal < 1 || *result.stageIndex < 1)
        return std::nullopt;
    const qint64 total = *result.stageTotal;
    const qint64 index = std::clamp<qint64>(*result.stageIndex, 0, total);
    return int(std::llround(double(index) / double(total) * 100.0));
}

QString percentText(const LessonFetchResult &result)
{
    const std::optional<int> percent = generatingPercent(result);
    return percent ? QString::number(*percent) + u'%' : QString();
}

// An empty percent text stands for "no percent", so the separator never leads the line.
QString generatingLine(const LessonFetchResult &result)
{
    const QString percent = percentText(result);
    return percent.isEmpty() ? stageLabel(result) : percent + kSeparator + stageLabel(result);
}

// Holds both percent and label, so a change in either gives a new key. Without a percent it starts
// with the bar, as in "|Reading your replay".
QString generatingKey(const LessonFetchResult &result)
{
    const std::optional<int> percent = generatingPercent(result);
    return (percent ? QString::number(*percent) : QString()) + u'|' + stageLabel(result);
}

// The window is in seconds. The start drops part minutes while the end rounds, so 90 to 630
// seconds gives 1 to 11.
qint64 windowStartMinutes(const LessonReviewModel &lesson)
{
    return lesson.viewWindowStart / 60;
}

qint64 windowEndMinutes(const LessonReviewModel &lesson)
{
    return std::llround(double(lesson.viewWindowEnd) / 60.0);
}

QString windowTag(const LessonReviewModel &lesson)
{
    return QStringLiteral("LANING \u00b7 %1 TO %2 MIN").arg(windowStartMinutes(lesson)).arg(windowEndMinutes(lesson));
}

QString cinematicBody(const LessonReviewModel &lesson)
{
    // Uses the same rounded end as windowTag(), so the two texts agree on the minutes. A count of
    // 0 takes the plural.
    return QStringLiteral("Replay the first %1 minutes fullscreen: routes, danger zones and %2 %3 drawn on the map.")
        .arg(windowEndMinutes(lesson))
        .arg(lesson.lessonCount)
        .arg(lesson.lessonCount == 1 ? QStringLiteral("lesson") : QStringLiteral("lessons"));
}

QString countWord(qint64 count)
{
    return count == 1 ? QStringLiteral("LESSON") : QStringLiteral("LESSONS");
}

} // namespace quorvalis::PgaLessonText
