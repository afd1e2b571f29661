#pragma once

// What the lane-lesson banner says and which banner it shows, as plain
// functions of the lesson records, so every text is checked without QML.

#include "data/models/lessons/lesson_models.h"

#include <QString>

#include <optional>

namespace quorvalis {

enum class PgaLessonBannerKind { hidden, skeleton, request, cinematic };

namespace PgaLessonText {

inline const QString kEyebrow = QStringLiteral("LANE FARMING REVIEW \u00b7 LANING 0-10 MIN");
inline const QString kOfferHeadline = QStringLiteral("See your laning the way the coach saw it.");
inline const QString kExpiredHeadline = QStringLiteral("Lane lesson no longer available");
inline const QString kOfferBody
    = QStringLiteral("Get a personal review of your laning phase: routes, danger zones and lessons drawn on the map.");
inline const QString kExpiredBody = QStringLiteral("This match's replay data has expired. Lessons can be generated "
                                                   "for about 90 days after a match is analyzed.");
inline const QString kDefaultStage = QStringLiteral("Reading your replay");
inline const QString kSeparator = QStringLiteral("  \u00b7  ");

// Lower-cased, neither trimmed nor normalised: an empty role or "carry".
bool roleEligible(const QString &role);
PgaLessonBannerKind kindFor(const std::optional<LessonFetchResult> &result);

QString requestHeadline(const LessonFetchResult &result);
// Empty while generating.
QString requestBody(const LessonFetchResult &result);
bool showsButton(const LessonFetchResult &result);
QString ctaLabel(bool busy, const LessonFetchResult &result);
// "U of L requests used this month" or "… in P"; none while generating or
// expired, or without a limit.
std::optional<QString> quotaText(const LessonFetchResult &result);

// The stage label, or the default one.
QString stageLabel(const LessonFetchResult &result);
// Index over total as a whole percent (index clamped to 0..total); none
// without both, or with an index or total below 1.
std::optional<int> generatingPercent(const LessonFetchResult &result);
// "40%" or empty.
QString percentText(const LessonFetchResult &result);
// "40%  ·  Tracing routes", or the label alone.
QString generatingLine(const LessonFetchResult &result);
// What the line cross-fades on: "<percent>|<label>".
QString generatingKey(const LessonFetchResult &result);

// The view window's start (truncated) and end (rounded) in minutes.
qint64 windowStartMinutes(const LessonReviewModel &lesson);
qint64 windowEndMinutes(const LessonReviewModel &lesson);
// "LANING · 0 TO 10 MIN".
QString windowTag(const LessonReviewModel &lesson);
QString cinematicBody(const LessonReviewModel &lesson);
// "LESSON" for one, "LESSONS" otherwise.
QString countWord(qint64 count);

} // namespace PgaLessonText

} // namespace quorvalis
