#pragma once

// Start-up's handler of the "quorvalis/deeplink" channel: logs the call with
// the sign-in secrets masked, unwraps a link the runner quoted, and hands
// the parsed link to the auth provider's callback.

#include <QString>
#include <QUrl>
#include <QVariant>
#include <qcorotask.h>

#include <functional>

namespace quorvalis {

class DeepLinkHandler
{
public:
    using Callback = std::function<QCoro::Task<>(QUrl uri)>;

    explicit DeepLinkHandler(Callback handleAuthCallback);

    // Replaces the values of the "token" and "firebase_token" query
    // parameters by "***".
    static QString maskSecrets(const QString &text);
    // A text of at least two characters that begins and ends with '"'
    // loses those two characters.
    static QString unwrapQuoted(const QString &text);

    // Throws (failing the call back to the runner) when the argument is
    // not a text.
    QCoro::Task<> handle(QString method, QVariant argument);

private:
    Callback m_callback;
};

} // namespace quorvalis
