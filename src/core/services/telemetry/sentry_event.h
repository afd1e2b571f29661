#pragma once

// What the error-report client sends: one event or transaction with its
// scope data, breadcrumbs and attachments, as the envelope protocol carries
// them.

#include "core/utils/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis {

enum class SentryLevel { debug, info, warning, error, fatal };
QString sentryLevelName(SentryLevel level);

struct SentryAttachment
{
    QString filename;
    QString contentType;
    QByteArray data;
};

struct SentryBreadcrumb
{
    QString message;
    std::optional<QString> category;
    Json data = Json::object();
    std::optional<SentryLevel> level;
    QDateTime timestamp;
};

struct SentryException
{
    QString type;
    QString value;
    QString stackTrace;
};

struct SentryEvent
{
    enum class Kind { event, transaction };

    Kind kind = Kind::event;
    QString eventId;
    QDateTime timestamp;
    SentryLevel level = SentryLevel::error;
    std::optional<QString> message;
    std::optional<SentryException> exception;
    Json tags = Json::object();
    Json contexts = Json::object();
    Json user; // null or an object
    std::optional<QStringList> fingerprint;
    QList<SentryBreadcrumb> breadcrumbs;
    QList<SentryAttachment> attachments;
    QString release;
    QString transactionName;

    // The event item's payload.
    Json toJson() const;
};

} // namespace quorvalis
