/*
 * Starts a detached handler call for each link, or queues links while no handler is set.
 */
#include "runner/deep_link_channel.h"

#include "core/utils/detached_task.h"

#include <QLoggingCategory>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcDeepLink, "quorvalis.deeplink")

QCoro::Task<> callHandler(DeepLinkChannel::Handler handler, QString link)
{
    try {
        QCoro::Task<> call = handler(QString::fromLatin1(DeepLinkChannel::kMethod), QVariant(link));
        co_await call;
    } catch (const std::exception &error) {
        qCWarning(lcDeepLink) << "deep link call failed:" << error.what();
    }
}
} // namespace

void DeepLinkChannel::setMethodCallHandler(Handler handler)
{
    m_handler = std::move(handler);
    // The handler is tested on each pass: setting an empty one leaves the queue as it was.
    while (m_handler && !m_pending.isEmpty())
        deliver(m_pending.dequeue());
}

void DeepLinkChannel::deliverLink(const QString &link)
{
    if (!m_handler) {
        m_pending.enqueue(link);
        return;
    }
    deliver(link);
}

void DeepLinkChannel::deliver(const QString &link)
{
    // The coroutine takes the handler by value, so a suspended call outlives a replacement of the
    // member.
    runDetached(callHandler(m_handler, link), QStringLiteral("deep link handler"));
}

} // namespace quorvalis
