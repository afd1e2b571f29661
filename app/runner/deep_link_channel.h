#pragma once

// The method channel "quorvalis/deeplink": the runner hands the sign-in
// callback link to the application through it. Links that arrive before the
// application has set its handler (the link this process was started with,
// one handed over by a second process during start-up) wait in order and are
// delivered when the handler is set.

#include <QObject>
#include <QQueue>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class DeepLinkChannel : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kName = "quorvalis/deeplink";
    static constexpr auto kMethod = "onDeepLink";

    // Completes when the application handled the call; throws when it
    // refuses the call (the runner logs that).
    using Handler = std::function<QCoro::Task<>(QString method, QVariant argument)>;

    using QObject::QObject;

    void setMethodCallHandler(Handler handler);

    // The runner's side: hands a link over (queued until a handler exists).
    void deliverLink(const QString &link);

    int pendingCount() const { return m_pending.size(); }

private:
    void deliver(const QString &link);

    Handler m_handler;
    QQueue<QString> m_pending;
};

} // namespace quorvalis
