/*
 * Turns the JSON answers about one match's lane lesson into plain result values. An availability
 * answer is read in two separate steps: decodeLessonAvailability gives the verdict and its counts,
 * and LessonReviewModel::fromAvailability gives the lesson, so the verdict's lesson member stays
 * unset here. A request answer goes through decodeLessonRequest, which weighs the HTTP status
 * together with the body's status. All three take texts through lessonText and strict counts
 * through lessonInteger, whose LessonDecodeError ends the whole decode. Nothing is kept between
 * calls.
 */
#include "data/models/lessons/lesson_models.h"

namespace quorvalis {

namespace {

// Despite the name, any other kind gives an empty object, not a null. The result is a reference,
// either to the argument or to the static below, so the argument must outlive its use.
const Json &objectOrNull(const Json &value)
{
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

// A number check of its own: the shared lenient reader also takes texts.
void requireNumber(const Json &value, const char *key)
{
    if (!value.is_null() && !value.is_number())
        throw LessonDecodeError(std::string("\"") + key + "\" must be a number (got " + value.type_name() + ")");
}

// A bound that is missing, not a number or beyond 64 bits gives none instead of throwing, so a bad
// window costs only its default and not the lesson.
std::optional<qint64> windowBound(const Json &window, std::size_t index)
{
    // The size is tested before indexing because reading past the end of a const array is
    // undefined in nlohmann.
    if (!window.is_array() || window.size() <= index || !window[index].is_number())
        return std::nullopt;
    return asInt(window[index]);
}

} // namespace

QString lessonAvailabilityName(LessonAvailability availability)
{
    switch (availability) {
    case LessonAvailability::none:
        return QStringLiteral("LessonAvailability.none");
    case LessonAvailability::requestable:
        return QStringLiteral("LessonAvailability.requestable");
    case LessonAvailability::generating:
        return QStringLiteral("LessonAvailability.generating");
    case LessonAvailability::ready:
        return QStringLiteral("LessonAvailability.ready");
    case LessonAvailability::expired:
        return QStringLiteral("LessonAvailability.expired");
    case LessonAvailability::unreachable:
        return QStringLiteral("LessonAvailability.unreachable");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new member is left out.
    return QString();
}

std::optional<QString> lessonText(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    // Strings are taken out directly because the JSON form below would keep their quotes. Arrays
    // and objects also end up as compact JSON text.
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    return QString::fromUtf8(toCompactJson(value));
}

std::optional<qint64> lessonInteger(const Json &value, const char *key)
{
    if (value.is_null())
        return std::nullopt;
    // This comes before asInt, which would accept a text such as "3". After it, an empty result
    // from asInt can only mean a number that does not fit.
    requireNumber(value, key);
    const std::optional<qint64> number = asInt(value);
    if (!number)
        throw LessonDecodeError(std::string("\"") + key + "\" is out of range");
    return number;
}

std::optional<LessonReviewModel> LessonReviewModel::fromAvailability(const Json &body)
{
    const Json &card = objectOrNull(jsonAt(body, "card"));
    // The typed fields fail the answer wherever the page link stands.
    const std::optional<qint64> count = lessonInteger(jsonAt(card, "lesson_count"), "lesson_count");
    // These two are checked but not stored. An answer with "hero_id": "12" throws even when it
    // holds no page.
    requireNumber(jsonAt(body, "hero_id"), "hero_id");
    requireNumber(jsonAt(card, "danger_zones"), "danger_zones");

    const Json &lessons = jsonAt(jsonAt(body, "modules"), "lane_lessons");
    const Json &signedUrls = jsonAt(lessons, "signed_urls");
    if (!lessons.is_object() || !signedUrls.is_object())
        return std::nullopt;
    // An absent, null or empty link all end as an empty text, and then there is no lesson to show.
    const QString url = lessonText(jsonAt(signedUrls, "visual_html")).value_or(QString());
    if (url.isEmpty())
        return std::nullopt;

    LessonReviewModel lesson;
    lesson.visualHtmlUrl = url;
    const Json &ownStatus = jsonAt(lessons, "status");
    // The lesson's own status wins, and the body's status stands in only when that one is absent
    // or null. An empty own status is kept as it is.
    lesson.status = lessonText(ownStatus.is_null() ? jsonAt(body, "status") : ownStatus).value_or(QString());
    lesson.lessonCount = count.value_or(0);
    const Json &moments = jsonAt(card, "moments");
    if (moments.is_array()) {
        for (const Json &moment : moments) {
            const Json &time = jsonAt(moment, "time");
            // A moment without a time is dropped, which is also why the lessonText(time)
            // dereferenced below holds a value.
            if (!moment.is_object() || time.is_null())
                continue;
            const Json &danger = jsonAt(moment, "danger");
            // Only a JSON true marks danger; 1 or "true" gives false.
            lesson.moments.append({ *lessonText(time), lessonText(jsonAt(moment, "label")).value_or(QString()),
                danger.is_boolean() && danger.get<bool>() });
        }
    }
    const Json &window = jsonAt(card, "view_window");
    // Each bound falls back by itself: [120] gives 120 to 600, and [null, 900] gives 0 to 900.
    lesson.viewWindowStart = windowBound(window, 0).value_or(0);
    lesson.viewWindowEnd = windowBound(window, 1).value_or(kDefaultWindowEnd);
    return lesson;
}

// A "ready" status has no branch here, so it too gives the fallback, and the caller's choice of
// fallback decides what such a body means.
LessonFetchResult decodeLessonAvailability(const Json &body, LessonAvailability fallback)
{
    LessonFetchResult result;
    result.availability = fallback;
    if (!body.is_object())
        return result;
    const QString status = lessonText(jsonAt(body, "status")).value_or(QString());
    result.message = lessonText(jsonAt(body, "message"));

    // The counts are checked whatever the status: a body that lies about
    // them is not trusted for anything else either.
    const Json &requests = jsonAt(body, "requests");
    const std::optional<qint64> used = lessonInteger(jsonAt(requests, "used"), "used");
    const std::optional<qint64> limit = lessonInteger(jsonAt(requests, "limit"), "limit");

    if (status == QLatin1String("requestable")) {
        result.availability = LessonAvailability::requestable;
        result.used = used;
        result.limit = limit;
        result.period = lessonText(jsonAt(requests, "period"));
        const Json &retry = jsonAt(body, "retry_of_failed");
        result.retryOfFailed = retry.is_boolean() && retry.get<bool>();
    } else if (status == QLatin1String("generating")) {
        result.availability = LessonAvailability::generating;
        const std::optional<QString> label = lessonText(jsonAt(body, "stage_label"));
        // An empty label is left unset, so a set stageLabel has text in it.
        if (label && !label->isEmpty())
            result.stageLabel = label;
        // Stage numbers are read only in this branch, so a malformed one throws only while the
        // lesson is generating.
        result.stageIndex = lessonInteger(jsonAt(body, "stage_index"), "stage_index");
        result.stageTotal = lessonInteger(jsonAt(body, "stage_total"), "stage_total");
    } else if (status == QLatin1String("expired")) {
        result.availability = LessonAvailability::expired;
    }
    return result;
}

LessonRequestResult decodeLessonRequest(int httpStatus, const Json &body)
{
    const Json &object = objectOrNull(body);
    const QString status = lessonText(jsonAt(object, "status")).value_or(QString());
    const std::optional<QString> message = lessonText(jsonAt(object, "message"));
    const Json &requests = jsonAt(object, "requests");
    const std::optional<qint64> used = lessonInteger(jsonAt(requests, "used"), "used");
    const std::optional<qint64> limit = lessonInteger(jsonAt(requests, "limit"), "limit");

    // Builds each answer below, so the message rule is in one place. An empty message from the
    // body still counts as a message. Counts are passed on only where asked, though malformed ones
    // have already thrown above.
    const auto verdict = [&](bool accepted, LessonAvailability availability, const char *fallback, bool counts) {
        LessonRequestResult result { accepted, availability, message, std::nullopt, std::nullopt };
        if (!result.message && fallback)
            result.message = QString::fromUtf8(fallback);
        if (counts) {
            result.used = used;
            result.limit = limit;
        }
        return result;
    };
    // The body's word is enough here: "generating" is accepted even with a 409 or a 500. This test
    // must stay ahead of the status table, which would refuse them.
    if (httpStatus == 202 || status == QLatin1String("generating"))
        return verdict(true, LessonAvailability::generating, nullptr, true);
    // Ready needs both signs. A 202 with "ready" has already been taken as generating above.
    if (httpStatus == 200 && status == QLatin1String("ready"))
        return verdict(true, LessonAvailability::ready, nullptr, false);
    switch (httpStatus) {
    case 403:
        return verdict(false, LessonAvailability::none, "You can only request lessons for your own matches.", false);
    case 409:
        return verdict(false, LessonAvailability::none, "Lane lessons are generated for carry games.", false);
    case 410:
        return verdict(false, LessonAvailability::expired, "This match is too old for a lesson.", false);
    case 429:
        return verdict(
            false, LessonAvailability::requestable, "You have reached this month's lesson request limit.", true);
    default:
        break;
    }
    // A server failure leaves the lesson requestable so the player can retry. What remains, such
    // as a 404 or a 200 with an unknown status, gives none.
    if (httpStatus >= 500)
        return verdict(false, LessonAvailability::requestable,
            "The server is busy right now \u2014 please try again in a moment.", false);
    return verdict(false, LessonAvailability::none, "This match is not eligible for a lane lesson.", false);
}

} // namespace quorvalis
