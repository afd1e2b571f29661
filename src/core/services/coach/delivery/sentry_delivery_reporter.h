#pragma once

// The coach delivery reports as error reports: breadcrumbs become the
// client's breadcrumbs and messages become handled reports at their own
// level, with their fingerprint, tags and extras. SentryService decides
// whether anything leaves (telemetry consent); this only translates. Every
// text passes the secret redactor first, since tags and extras carry what
// servers and archives sent.

#include "core/services/coach/delivery/delivery_reporter.h"

namespace quorvalis {

class SentryService;

class SentryDeliveryReporter final : public DeliveryReporter
{
public:
    explicit SentryDeliveryReporter(SentryService &sentry);

    void addBreadcrumb(
        const QString &message, const QString &category, ReportLevel level, const QVariantMap &data) override;
    // Sent without waiting: the capture runs on after this returns.
    void captureMessage(const QString &message, ReportLevel level, const QStringList &fingerprint,
        const ReportTags &tags, const QVariantMap &extras) override;

private:
    SentryService &m_sentry;
};

} // namespace quorvalis
