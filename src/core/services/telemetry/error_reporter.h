#pragma once

#include <QString>
#include <QVariant>
#include <qcorotask.h>

namespace quorvalis {

// What lower layers need of error reporting. SentryService is the one
// implementation in the application (consent-gated, enriched); services take
// an ErrorReporter* through their constructor so tests can hand in a
// recording fake, and a null pointer means "report nothing".
class ErrorReporter
{
public:
    virtual ~ErrorReporter() = default;

    // Stored for every later report; kept while consent is off too.
    virtual void setCustomKey(const QString &key, const QVariant &value) = 0;

    // Completes when the capture has been handed to the client; returns at
    // once without consent. `stackTrace` may be empty.
    virtual QCoro::Task<> recordError(const QString &error, const QString &stackTrace, const QString &reason) = 0;
};

} // namespace quorvalis
