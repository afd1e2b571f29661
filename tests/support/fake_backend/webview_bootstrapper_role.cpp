/*
 * Offers one program file as a download behind a link id. The constructor fixes which file, and
 * the route opens it on each request, so a program built or replaced after install() is still
 * picked up.
 */
#include "support/fake_backend/webview_bootstrapper_role.h"

#include <QFile>
#include <QHttpServer>
#include <QUrlQuery>

namespace quorvalis::test {

WebViewBootstrapperRole::WebViewBootstrapperRole(QString program) : m_program(std::move(program))
{ }

QString WebViewBootstrapperRole::defaultProgram()
{
    return QStringLiteral(QUORVALIS_FAKE_WEBVIEW_INSTALLER_PROGRAM);
}

void WebViewBootstrapperRole::install(QHttpServer &server, const QDir &)
{
    // The handler captures a copy of the path, not `this`, so it does not depend on the role's
    // lifetime.
    const QString program = m_program;
    server.route(
        QString::fromLatin1(kPath), QHttpServerRequest::Method::Get, [program](const QHttpServerRequest &request) {
            if (QUrlQuery(request.query()).queryItemValue(QStringLiteral("LinkId")) != QLatin1String(kLinkId))
                return QHttpServerResponse("text/plain", "no such link", QHttpServerResponse::StatusCode::NotFound);
            QFile file(program);
            // Exactly 64 MiB still passes; a larger program answers 404 like a missing one.
            if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
                return QHttpServerResponse("text/plain", "no bootstrapper", QHttpServerResponse::StatusCode::NotFound);
            return QHttpServerResponse("application/octet-stream", file.readAll());
        });
}

} // namespace quorvalis::test
