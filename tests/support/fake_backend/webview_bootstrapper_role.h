#pragma once

#include "support/fake_backend/fake_backend_role.h"

namespace quorvalis::test {

// The browser runtime's bootstrapper link: GET "/fwlink/p/?LinkId=2124703"
// answers the bytes of `program` (by default the fake_webview_installer
// program) as a download; any other link id answers 404, and so does a
// program that cannot be read.
class WebViewBootstrapperRole final : public FakeBackendRole
{
public:
    explicit WebViewBootstrapperRole(QString program = defaultProgram());

    QString name() const override { return QStringLiteral("webview-bootstrapper"); }
    void install(QHttpServer &server, const QDir &fixtures) override;

    static QString defaultProgram();
    static constexpr const char *kPath = "/fwlink/p/";
    static constexpr const char *kLinkId = "2124703";

private:
    QString m_program;
};

} // namespace quorvalis::test
