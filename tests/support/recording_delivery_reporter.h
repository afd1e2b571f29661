/*
 * Keeps reported breadcrumbs and messages in memory for a test to inspect. Each list holds its
 * entries in call order, but nothing records how breadcrumbs and messages interleaved.
 */
#pragma once

#include "core/services/coach/delivery/delivery_reporter.h"

namespace quorvalis::test {

class RecordingDeliveryReporter final : public DeliveryReporter
{
public:
    struct Breadcrumb
    {
        QString message;
        QString category;
        ReportLevel level;
        QVariantMap data;
    };
    struct Message
    {
        QString message;
        ReportLevel level;
        QStringList fingerprint;
        ReportTags tags;
        QVariantMap extras;
    };

    void addBreadcrumb(
        const QString &message, const QString &category, ReportLevel level, const QVariantMap &data) override
    {
        // Filled by position: message and category are both QString, so swapping those fields in
        // the struct would still compile and mix them up.
        breadcrumbs.append({ message, category, level, data });
    }
    void captureMessage(const QString &message, ReportLevel level, const QStringList &fingerprint,
        const ReportTags &tags, const QVariantMap &extras) override
    {
        messages.append({ message, level, fingerprint, tags, extras });
    }

    QList<Breadcrumb> breadcrumbs;
    QList<Message> messages;
};

} // namespace quorvalis::test
