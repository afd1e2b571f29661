/*
 * Takes one method-channel call through logging, the type check, unquoting and URL parsing, then
 * awaits the stored callback, so the returned task ends when the callback does and passes on what
 * it throws.
 */
#include "startup/deep_link_handler.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <stdexcept>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcMainDeepLink, "quorvalis.main")
}

DeepLinkHandler::DeepLinkHandler(Callback handleAuthCallback) : m_callback(std::move(handleAuthCallback))
{ }

QString DeepLinkHandler::maskSecrets(const QString &text)
{
    // A value runs up to the next &, # or quote, so "?token=abc&x=1" becomes "?token=***&x=1" and
    // keeps its closing quote.
    static const QRegularExpression secret(QStringLiteral("([?&](?:token|firebase_token)=)[^&#\"]*"));
    QString masked = text;
    masked.replace(secret, QStringLiteral("\\1***"));
    return masked;
}

QString DeepLinkHandler::unwrapQuoted(const QString &text)
{
    // A lone quote both begins and ends the text; the length check returns it as it is.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.mid(1, text.size() - 2);
    return text;
}

QCoro::Task<> DeepLinkHandler::handle(QString method, QVariant argument)
{
    qCInfo(lcMainDeepLink).noquote() << "METHOD CHANNEL FIRED";
    qCInfo(lcMainDeepLink).noquote() << "method = " + method;
    qCInfo(lcMainDeepLink).noquote() << "args = " + maskSecrets(argument.toString());
    if (argument.typeId() != QMetaType::QString)
        throw std::invalid_argument("deep link argument is not a text");
    const QUrl uri(unwrapQuoted(argument.toString()));
    QCoro::Task<> callback = m_callback(uri);
    co_await callback;
}

} // namespace quorvalis
