/*
 * Parses a delay in whole seconds and supplies the pass-on defaults for handlers a subclass leaves
 * alone.
 */
#include "core/network/http_interceptor.h"

#include <algorithm>

namespace quorvalis {

std::optional<qint64> parseWholeSeconds(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Clamping at each digit keeps the product near ten times the limit, well inside qint64.
        // The loop still reads the rest, so a stray character after a huge number gives nothing.
        value = std::min(kMaxAdviceSeconds, value * 10 + (c.unicode() - u'0'));
    }
    return negative ? -value : value;
}

QCoro::Task<InterceptStep> HttpInterceptor::onRequest(const HttpRequestPtr &)
{
    co_return InterceptStep::next();
}

QCoro::Task<InterceptStep> HttpInterceptor::onResponse(const HttpResponse &)
{
    co_return InterceptStep::next();
}

QCoro::Task<InterceptStep> HttpInterceptor::onError(const HttpClientError &)
{
    co_return InterceptStep::next();
}

} // namespace quorvalis
