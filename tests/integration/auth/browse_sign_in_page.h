#pragma once

// What a browser does with the fake backend's sign-in page: loads it, and
// hands the redirect's quorvalis:// location to the application.

#include "presentation/providers/auth_provider.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <qcoronetworkreply.h>

#include <memory>

namespace quorvalis::test {

inline QCoro::Task<> browseSignInPage(QUrl page, AuthProvider *auth)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(page);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(co_await manager.get(request));
    const QUrl location(QString::fromUtf8(reply->rawHeader("Location")));
    if (location.scheme() == u"quorvalis")
        co_await auth->handleAuthCallback(location);
}

} // namespace quorvalis::test
