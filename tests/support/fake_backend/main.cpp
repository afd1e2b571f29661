// The fake backend as a program, for the local sample setup and for tests
// that need it in another process:
//   fake_backend [--address 127.0.0.1] [--port 0] [--fixtures <dir>] [--uploads <dir>] [--state <file>]
//                [--tls-cert <pem> --tls-key <pem>] [--release-key <64 hex>]
//                [--coach-key <64 hex> --coach-release <version>... [--coach-current <version>]
//                 [--coach-scenario <file>] [--coach-bundles <dir>]] [--pga-sample <dir>]
// Prints "fake_backend listening on <url>" once it listens. With --state,
// the issued tokens, accounts and consent records are read from the file at
// start and written back after every request, so a later run accepts the
// session an earlier one signed in. With --release-key the application half
// of the release host and the code-push service are served too, their
// manifests and patch indexes signed with that key;
// with --tls-cert and --tls-key everything is served over https. With
// --coach-key the coach half of the release host is served: a zip of the fake
// coach for each --coach-release version (carrying --coach-scenario as its
// own scenario), written into --coach-bundles (a temporary folder when not
// given), and a manifest signed with that key naming --coach-current (the
// last release when not given). With --pga-sample the analysis route answers
// each "<match id>.json" of that folder (the sample player's analyses).
// Every request for the sample player's profile, history and mini goals is
// written to stderr.

#include "support/fake_backend/app_release_role.h"
#include "support/fake_backend/coach_release_role.h"
#include "support/fake_backend/code_push_role.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/lessons_role.h"
#include "support/fake_backend/pga_role.h"
#include "support/fake_backend/sign_in_roles.h"
#include "support/fake_coach_bundle.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr qint64 kStateLimit = 1024 * 1024;
constexpr qint64 kScenarioLimit = 256 * 1024;

struct CoachReleaseOptions
{
    QByteArray key;
    QStringList versions;
    QString current;
    QString scenarioPath;
    QString bundlesDir;
};

// The coach half of the release host, its bundles packaged now; an error
// text when a bundle cannot be made.
std::unique_ptr<quorvalis::test::CoachReleaseRole> coachReleaseRole(const CoachReleaseOptions &options, QString &error)
{
    QJsonObject scenario;
    if (!options.scenarioPath.isEmpty()) {
        QFile file(options.scenarioPath);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kScenarioLimit) {
            error = QStringLiteral("cannot read the coach scenario ") + options.scenarioPath;
            return nullptr;
        }
        scenario = QJsonDocument::fromJson(file.readAll()).object();
    }
    auto role = std::make_unique<quorvalis::test::CoachReleaseRole>(options.key);
    const QDir bundles(options.bundlesDir);
    for (const QString &version : options.versions) {
        // The version names the bundle's file and its link: nothing else.
        static const QRegularExpression versionForm(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z.+-]{0,63}$"));
        const QString zip = bundles.filePath(QStringLiteral("coach-%1.zip").arg(version));
        if (!versionForm.match(version).hasMatch()
            || !quorvalis::test::packageFakeCoachZip(zip, version, { .withExecutable = true, .scenario = scenario })
            || !role->addBundle(version, zip)) {
            error = QStringLiteral("cannot package the fake coach at ") + version;
            return nullptr;
        }
    }
    role->setCurrentVersion(
        options.current.isEmpty() ? options.versions.value(options.versions.size() - 1) : options.current);
    return role;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvalis.fake.player.info=true"));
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
    const QCommandLineOption coachKey("coach-key", "Signing key of the coach release manifests.", "hex");
    const QCommandLineOption coachRelease(
        "coach-release", "A coach release of the fake coach at this version (repeatable).", "version");
    const QCommandLineOption coachCurrent("coach-current", "The coach version the manifest names.", "version");
    const QCommandLineOption coachScenario("coach-scenario", "Scenario file each coach release carries.", "file");
    const QCommandLineOption coachBundles("coach-bundles", "Folder the coach release zips are written to.", "dir");
    const QCommandLineOption pgaSample("pga-sample", "Folder of analyses to serve, one <match id>.json each.", "dir");
    parser.addOptions({ address, port, fixtures, uploads, stateFile, tlsCert, tlsKey, releaseKey, coachKey,
        coachRelease, coachCurrent, coachScenario, coachBundles, pgaSample });
    // --lessons-sample: lessons for the sample player's matches (ready,
    // requestable, generating, expired).
    const QCommandLineOption lessonsSample("lessons-sample", "Serve lane lessons for the sample player's matches.");
    parser.addOption(lessonsSample);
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
    if (parser.isSet(lessonsSample))
        backend->role<quorvalis::test::LessonsRole>()->addSampleLessons();
    if (parser.isSet(pgaSample) && !backend->role<quorvalis::test::PgaRole>()->serveFolder(parser.value(pgaSample))) {
        std::fprintf(stderr, "fake_backend: no analyses in %s\n", qPrintable(parser.value(pgaSample)));
        return 2;
    }
    if (parser.isSet(releaseKey)) {
        backend->addRole(std::make_unique<quorvalis::test::AppReleaseRole>(parser.value(releaseKey).toLatin1()));
        backend->addRole(std::make_unique<quorvalis::test::CodePushRole>(parser.value(releaseKey).toLatin1()));
    }
    QTemporaryDir bundlesFallback;
    if (parser.isSet(coachKey)) {
        CoachReleaseOptions options { parser.value(coachKey).toLatin1(), parser.values(coachRelease),
            parser.value(coachCurrent), parser.value(coachScenario), parser.value(coachBundles) };
        if (options.bundlesDir.isEmpty())
            options.bundlesDir = bundlesFallback.path();
        QString error;
        if (options.key.size() != 64) {
            error = QStringLiteral("the coach key must be 64 characters");
        } else if (!QDir().mkpath(options.bundlesDir)) {
            error = QStringLiteral("cannot make the folder ") + options.bundlesDir;
        } else if (auto role = coachReleaseRole(options, error)) {
            backend->addRole(std::move(role));
        }
        if (!error.isEmpty()) {
            std::fprintf(stderr, "fake_backend: %s\n", qPrintable(error));
            return 2;
        }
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
