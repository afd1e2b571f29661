// The fake backend as a program, for the local sample setup and for tests
// that need it in another process:
//   fake_backend [--address 127.0.0.1] [--port 0] [--fixtures <dir>] [--uploads <dir>] [--state <file>]
//                [--tls-cert <pem> --tls-key <pem>] [--release-key <64 hex>]
// Prints "fake_backend listening on <url>" once it listens. With --state,
// the issued tokens, accounts and consent records are read from the file at
// start and written back after every request, so a later run accepts the
// session an earlier one signed in. With --release-key the application half
// of the release host and the code-push service are served too, their
// manifests and patch indexes signed with that key;
// with --tls-cert and --tls-key everything is served over https.

#include "support/fake_backend/app_release_role.h"
#include "support/fake_backend/code_push_role.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/sign_in_roles.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <cstdio>

namespace {
constexpr qint64 kStateLimit = 1024 * 1024;
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption address({ "a", "address" }, "Loopback address to listen on.", "address", "127.0.0.1");
    const QCommandLineOption port({ "p", "port" }, "Port (0 picks one).", "port", "0");
    const QCommandLineOption fixtures(
        { "f", "fixtures" }, "Folder of fixture files.", "dir", quorvalis::test::FakeBackend::defaultFixturesDir());
    const QCommandLineOption uploads("uploads", "Folder the diagnostics uploads are unpacked into.", "dir");
    const QCommandLineOption stateFile("state", "File that keeps the sign-in host's state across runs.", "file");
    const QCommandLineOption tlsCert("tls-cert", "PEM certificate to serve https with.", "pem");
    const QCommandLineOption tlsKey("tls-key", "PEM key of --tls-cert.", "pem");
    const QCommandLineOption releaseKey("release-key", "Signing key of the app release manifests.", "hex");
    parser.addOptions({ address, port, fixtures, uploads, stateFile, tlsCert, tlsKey, releaseKey });
    parser.process(app);
    if (parser.isSet(uploads))
        qputenv("QUORVALIS_FAKE_BACKEND_UPLOADS", parser.value(uploads).toLocal8Bit());

    auto signInHost = std::make_shared<quorvalis::test::SignInHostState>();
    const QString statePath = parser.value(stateFile);
    if (!statePath.isEmpty()) {
        QFile saved(statePath);
        // Our own file, still read with a cap.
        if (saved.open(QIODevice::ReadOnly) && saved.size() <= kStateLimit)
            signInHost->restore(QJsonDocument::fromJson(saved.readAll()).object());
    }
    auto backend = quorvalis::test::FakeBackend::withAllRoles(parser.value(fixtures), signInHost);
    if (!statePath.isEmpty()) {
        auto last = std::make_shared<QByteArray>(QJsonDocument(signInHost->toJson()).toJson());
        backend->onRequestServed([signInHost, statePath, last] {
            const QByteArray now = QJsonDocument(signInHost->toJson()).toJson();
            if (now == *last || now.size() > kStateLimit)
                return;
            QSaveFile out(statePath);
            out.setDirectWriteFallback(false);
            if (out.open(QIODevice::WriteOnly) && out.write(now) == now.size() && out.commit())
                *last = now;
        });
    }
    if (parser.isSet(releaseKey)) {
        backend->addRole(std::make_unique<quorvalis::test::AppReleaseRole>(parser.value(releaseKey).toLatin1()));
        backend->addRole(std::make_unique<quorvalis::test::CodePushRole>(parser.value(releaseKey).toLatin1()));
    }
    if (parser.isSet(tlsCert) && !backend->useTls(parser.value(tlsCert), parser.value(tlsKey))) {
        std::fprintf(stderr, "fake_backend: cannot read the TLS certificate or key\n");
        return 2;
    }
    if (!backend->listen(QHostAddress(parser.value(address)), quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "fake_backend: cannot listen on %s:%s (loopback only)\n",
            qPrintable(parser.value(address)), qPrintable(parser.value(port)));
        return 2;
    }
    std::printf("fake_backend listening on %s\n", qPrintable(backend->baseUrl().toString()));
    std::fflush(stdout);
    return app.exec();
}
