// The response headers the downloads and retries act on: Content-Range,
// ETag, Retry-After (seconds or an HTTP date, for the shared retry and the
// coach's busy answer) and Cache-Control. Every input line is tried as each.

#include "core/network/http_types.h"
#include "core/network/static_data/static_data_client.h"
#include "core/network/transient_retry_interceptor.h"
#include "core/services/coach/delivery/resumable_download.h"
#include "core/services/coach/link/coach_player_registration.h"
#include "data/models/signup_throttle.h"
#include "fuzz_support.h"

#include <QDateTime>

using namespace quorvalis;

namespace {

// Each reader gets the same line on its own, so a refusal by one does not keep it from the next.
// Results with a bound are checked; isWeakEtag and retryAt are only run.
void checkLine(const QByteArray &line, const QDateTime &now)
{
    const QString text = QString::fromLatin1(line);

    if (const std::optional<ContentRange> range = ContentRange::parse(text)) {
        fuzz::require(range->start >= 0 && range->end >= range->start, "a range runs forwards");
        // The end is inclusive, so the total must be larger: 0-99 of 100 passes, 0-100 of 100
        // fails. A range without a total skips this.
        fuzz::require(!range->total || *range->total > range->end, "a range ends within its total");
    }
    isWeakEtag(text);

    HttpResponse response;
    response.statusCode = 503;
    response.headers.set(QByteArrayLiteral("Retry-After"), line);
    // The wait counts milliseconds and the cap seconds, hence the factor of 1000.
    if (const auto wait = TransientRetryInterceptor::retryAfter(response, now))
        fuzz::require(wait->count() >= 0 && wait->count() <= kMaxAdviceSeconds * 1000, "a retry wait is bounded");

    // This reader gives a delay for every line, so even an empty or unreadable one must land
    // within 250 to 3000 ms.
    const std::chrono::milliseconds busy = CoachPlayerRegistration::clearPlayerBackoff(line);
    fuzz::require(busy.count() >= 250 && busy.count() <= 3000, "the busy delay stays within its bounds");

    const SignupThrottle throttle = SignupThrottle::parse(std::nullopt, std::nullopt, text, now);
    throttle.retryAt(now);

    const std::chrono::seconds lifetime = StaticDataClient::cacheLifetime(text, std::chrono::seconds(300));
    fuzz::require(lifetime.count() >= 0, "a cache lifetime is not negative");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A fixed time makes an HTTP date give the same wait whenever a saved input is replayed.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC);
    // Empty input still splits into one empty line, so the readers also meet an empty header.
    for (const QByteArray &line : fuzz::bytesOf(data, size).split('\n'))
        checkLine(line, now);
    return 0;
}
