/*
 * Turns one event held in memory into the JSON payload of its envelope item. `toJson` writes the
 * identity fields first, then branches on the kind, then adds each optional part that has a value,
 * so an unset field is missing from the output rather than null. Attachments are not part of this
 * payload. Both the event time and the breadcrumb times pass through `iso`.
 */
#include "core/services/telemetry/sentry_event.h"

namespace quorvalis {

namespace {

// Converts to UTC before formatting, so noon at +02:00 comes out as 10:00:00.000Z. An invalid time
// gives an empty text.
std::string iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

QString sentryLevelName(SentryLevel level)
{
    switch (level) {
    case SentryLevel::debug:
        return QStringLiteral("debug");
    case SentryLevel::info:
        return QStringLiteral("info");
    case SentryLevel::warning:
        return QStringLiteral("warning");
    case SentryLevel::error:
        return QStringLiteral("error");
    case SentryLevel::fatal:
        return QStringLiteral("fatal");
    }
    // Reached only by a value outside the enum. The switch has no default, which lets the compiler
    // warn when a new level is not handled.
    return QStringLiteral("error");
}

Json SentryEvent::toJson() const
{
    Json json = Json::object();
    json["event_id"] = eventId.toStdString();
    json["timestamp"] = iso(timestamp);
    json["platform"] = "native";
    // A transaction carries its type and name but no level, so a level set on one does not reach
    // the payload.
    if (kind == Kind::transaction) {
        json["type"] = "transaction";
        json["transaction"] = transactionName.toStdString();
    } else {
        json["level"] = sentryLevelName(level).toStdString();
    }
    if (!release.isEmpty())
        json["release"] = release.toStdString();
    if (message)
        json["message"] = Json { { "formatted", message->toStdString() } };
    if (exception) {
        Json value = { { "type", exception->type.toStdString() }, { "value", exception->value.toStdString() } };
        if (!exception->stackTrace.isEmpty())
            value["mechanism"] = Json { { "type", "generic" },
                { "data", { { "stack_trace", exception->stackTrace.toStdString() } } } };
        json["exception"] = Json { { "values", Json::array({ value }) } };
    }
    if (!tags.empty())
        json["tags"] = tags;
    if (!contexts.empty())
        json["contexts"] = contexts;
    // A default-constructed Json is null, so an event without a user fails this test and gets no
    // key.
    if (user.is_object())
        json["user"] = user;
    // This tests for presence, not content: a fingerprint that is set but empty is still written,
    // as an empty array.
    if (fingerprint) {
        Json list = Json::array();
        for (const QString &part : *fingerprint)
            list.push_back(part.toStdString());
        json["fingerprint"] = list;
    }
    if (!breadcrumbs.isEmpty()) {
        Json values = Json::array();
        for (const SentryBreadcrumb &crumb : breadcrumbs) {
            Json item = { { "timestamp", iso(crumb.timestamp) }, { "message", crumb.message.toStdString() } };
            if (crumb.category)
                item["category"] = crumb.category->toStdString();
            if (crumb.level)
                item["level"] = sentryLevelName(*crumb.level).toStdString();
            if (!crumb.data.empty())
                item["data"] = crumb.data;
            values.push_back(item);
        }
        json["breadcrumbs"] = Json { { "values", values } };
    }
    return json;
}

} // namespace quorvalis
