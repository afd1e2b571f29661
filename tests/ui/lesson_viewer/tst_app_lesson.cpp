// The real binary with a restored session opens a lesson: the viewer gets a
// fresh signed link from the fake backend and the page loads in the app's
// web engine (the page reports its size once loaded), which loads with the
// lesson. The signature stays out of the app's log. The session sits in an
// unlocked GNOME Keyring on a private bus (run_with_keyring.sh).

#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/storage/storage_service.h"
#include "core/utils/clock.h"
#include "integration/startup/app_process.h"
#include "integration/startup/process_maps.h"
#include "integration/startup/saved_session.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/lessons_role.h"
#include "support/temp_dir.h"
#include "unit/auth/run_task.h"

#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kSteamId = QStringLiteral("76561198000000042");

} // namespace

class AppLessonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signedInAppOpensALesson()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing());
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        QVERIFY(backend->listen() != 0);
        const QString token = QStringLiteral("lesson-session-token-7");
        KeychainCredentialStore keyring;
        TempDir dir;
        const QString support = dir.path() + QStringLiteral("/support");
        QVERIFY(seedSetUpAccount(backend->baseUrl(), kSteamId, token, support, dir.path()));
        QFile env(dir.path() + QStringLiteral("/test.env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        // The reachability lookup asks for the loopback name only.
        env.write("MAIN_API_URL=" + backend->baseUrl().toString().toUtf8() + "\n");
        env.write("LESSONS_BASE_URL=" + backend->baseUrl().toString().toUtf8() + "/stats-api-dev\n");
        env.close();
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("QUORVALIS_ENV_FILE"), env.fileName());
        extra.insert(QStringLiteral("QUORVALIS_OPEN_LOCATION_FOR_TESTING"),
            QStringLiteral("/lesson/") + LessonsRole::kReadyMatch);
        extra.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
        extra.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        extra.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
        AppProcess app(support, {}, extra);
        const QString page
            = QStringLiteral("/lessons/pages/") + LessonsRole::kReadyMatch + QStringLiteral("/metrics.png");
        QTRY_VERIFY2_WITH_TIMEOUT(backend->requestLog().filter(page).size() > 0,
            qPrintable(backend->requestLog().join(u'\n') + app.log()), 40000);
        // The engine's storage is under the data home.
        QVERIFY(QDir(dir.path() + QStringLiteral("/data/Quorvalis/WebView2")).exists());
        // The engine came with the lesson, set up before the application
        // object as it needs.
        QVERIFY(!mappedFiles(app.pid(), QStringLiteral("libQt6WebEngineCore")).isEmpty());
        QVERIFY2(!app.log().contains(QStringLiteral("initialized from a plugin")), qPrintable(app.log()));
        QVERIFY(!app.log().contains(QStringLiteral("5e1f0a9c")));
        QVERIFY(!app.log().contains(token));
        app.end();
        run(keyring.remove(QStringLiteral("api_key")));
        run(keyring.remove(QStringLiteral("steam_id")));
    }
};

QTEST_MAIN(AppLessonTest)
#include "tst_app_lesson.moc"
