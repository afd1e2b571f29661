#pragma once

// One JSON POST to a running fake backend (its control routes, or a route
// a test seeds through), waited for with the event loop running.

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUrl>

#include <memory>

namespace quorvalis::test {

// The HTTP status of the answer, or 0 when none came within the limit.
inline int postJson(const QUrl &base, const QString &path, const QByteArray &body, const QByteArray &apiKey = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request(base.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!apiKey.isEmpty())
        request.setRawHeader("X-API-Key", apiKey);
    std::unique_ptr<QNetworkReply> reply(manager.post(request, body));
    QElapsedTimer timer;
    timer.start();
    while (!reply->isFinished() && timer.elapsed() < 10'000)
        QTest::qWait(10);
    return reply->isFinished() ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

} // namespace quorvalis::test
