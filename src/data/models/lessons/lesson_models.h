#pragma once

// One match's lane lesson as the lessons backend describes it: the lesson
// document with its signed page, and the availability verdicts of the
// availability and request answers.

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

namespace quorvalis {

enum class LessonAvailability { none, requestable, generating, ready, expired, unreachable };

// "LessonAvailability.<member>".
QString lessonAvailabilityName(LessonAvailability availability);

// A value of a kind its reading mode rejects; the whole answer is unreadable.
class LessonDecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct LessonMoment
{
    // The game time as the backend writes it.
    QString time;
    QString label;
    bool danger = false;

    bool operator==(const LessonMoment &) const = default;
};

struct LessonReviewModel
{
    static constexpr qint64 kDefaultWindowEnd = 600;

    QString status;
    QString visualHtmlUrl;
    qint64 lessonCount = 0;
    QList<LessonMoment> moments;
    qint64 viewWindowStart = 0;
    qint64 viewWindowEnd = kDefaultWindowEnd;

    bool isComplete() const { return status == QLatin1String("complete") && !visualHtmlUrl.isEmpty(); }

    // The lesson an availability answer holds, or none when it holds no
    // signed page. Throws LessonDecodeError for a count, hero id or danger
    // zone count that is not a number.
    static std::optional<LessonReviewModel> fromAvailability(const Json &body);

    bool operator==(const LessonReviewModel &) const = default;
};

struct LessonFetchResult
{
    LessonAvailability availability = LessonAvailability::none;
    std::optional<LessonReviewModel> lesson;
    std::optional<qint64> used;
    std::optional<qint64> limit;
    std::optional<QString> period;
    bool retryOfFailed = false;
    std::optional<QString> message;
    std::optional<QString> stageLabel;
    std::optional<qint64> stageIndex;
    std::optional<qint64> stageTotal;

    bool operator==(const LessonFetchResult &) const = default;
};

struct LessonRequestResult
{
    bool accepted = false;
    LessonAvailability availability = LessonAvailability::none;
    std::optional<QString> message;
    std::optional<qint64> used;
    std::optional<qint64> limit;

    bool operator==(const LessonRequestResult &) const = default;
};

// The verdict of an availability body; a body that is not an object, or a
// status the table does not know, gives `fallback` (with the body's message).
// Throws LessonDecodeError for a "requests" count that is not a number.
LessonFetchResult decodeLessonAvailability(const Json &body, LessonAvailability fallback);

// The verdict of a request answer from its HTTP status and body (a body that
// is not an object counts as empty); the body's message, when it has one,
// replaces the verdict's own. Throws LessonDecodeError for a "requests"
// count that is not a number.
LessonRequestResult decodeLessonRequest(int httpStatus, const Json &body);

// Reading modes shared by the lesson answers. "Any value as text": a text as
// itself, a number or flag in its JSON form; none for absent or null.
std::optional<QString> lessonText(const Json &value);
// An integer from a number (truncated); none for absent or null; throws
// LessonDecodeError for any other kind or a number beyond 64 bits.
std::optional<qint64> lessonInteger(const Json &value, const char *key);

} // namespace quorvalis
