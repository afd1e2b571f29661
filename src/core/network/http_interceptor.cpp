#include "core/network/http_interceptor.h"

namespace quorvalis {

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
