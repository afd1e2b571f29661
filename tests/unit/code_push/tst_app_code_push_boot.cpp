// The real binary at its next start: a pack staged by an earlier run boots
// before the root view, its QML is what the window runs, and the window's
// title names the booted patch; the boot-stable mark keeps it, so does a
// quit in order before the mark, and a start that dies before it drops it.

#include "core/services/app_update/code_push/http_code_push_platform.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/telemetry/app_version.h"
#include "core/utils/clock.h"
#include "integration/startup/app_home.h"
#include "integration/startup/app_process.h"
#include "support/fake_backend/code_push_role.h"
#include "support/fake_backend/fake_backend.h"
#include "support/task_probe.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

QByteArray modulePack()
{
    QFile file(QStringLiteral(QUORVALIS_MODULE_PACK));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The titles of the windows whose title contains `text` (no regex
// characters), looked up on the test display.
QStringList titlesContaining(const QString &text)
{
    auto run = [](const QStringList &arguments) {
        QProcess tool;
        tool.start(QStringLiteral(XDOTOOL_PROGRAM), arguments);
        if (!tool.waitForFinished(10'000)) {
            tool.kill();
            tool.waitForFinished();
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    };
    QStringList titles;
    for (const QString &id :
        run({ QStringLiteral("search"), QStringLiteral("--name"), text }).split(u'\n', Qt::SkipEmptyParts))
        titles << run({ QStringLiteral("getwindowname"), id });
    return titles;
}

// The titles once a window of `app` shows `text` (none after 20 s).
QStringList waitForTitles(AppProcess &app, const QString &text)
{
    QStringList titles;
    for (int i = 0; i < 200 && titles.isEmpty() && app.process().state() == QProcess::Running; ++i) {
        titles = titlesContaining(text);
        if (titles.isEmpty())
            QTest::qWait(100);
    }
    return titles;
}

} // namespace

class TestAppCodePushBoot : public QObject
{
    Q_OBJECT

private slots:
    void stagedPackBootsAtTheNextStart()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)), displayMissing());
        const QString version
            = formatAppVersion(QStringLiteral(QUORVALIS_VERSION), QStringLiteral(QUORVALIS_BUILD_NUMBER));
        FakeBackend backend { FakeBackend::defaultFixturesDir() };
        auto role = std::make_unique<CodePushRole>(manifestSigningKey());
        role->publish(QStringLiteral("stable"), version, 3, modulePack());
        backend.addRole(std::move(role));
        QVERIFY(backend.listen() != 0);

        AppHome home(false, QStringLiteral("http://k@127.0.0.1:9/1"), QStringLiteral("http://127.0.0.1:9"));
        {
            // The run that staged it, as its updater does.
            QNetworkAccessManager network;
            HttpCodePushPlatform run1(
                { backend.baseUrl(), manifestSigningKey(), home.folder() + QStringLiteral("/code_push"), version },
                network, Clock::system());
            run1.boot();
            const auto staged = runUntilDone(run1.update(QStringLiteral("stable")), 20s);
            QVERIFY(staged->done && !staged->error);
            QCOMPARE(run1.readNextPatch(), std::optional(3));
        }

        AppProcess run2(home.folder(), {}, home.environment());
        QVERIFY2(run2.waitForLine(QStringLiteral("[CodePush] booted patch 3 of ") + version), qPrintable(run2.log()));
        const QString title = QStringLiteral("Quorvalis Patched — ") + version + QStringLiteral("+patch3");
        const QStringList titles = waitForTitles(run2, QStringLiteral("Quorvalis Patched"));
        QVERIFY2(titles.contains(title), qPrintable(titles.join(u'|') + u'\n' + run2.log()));
        QVERIFY(!run2.log().contains(QStringLiteral("did not load")));
        // The start-up's boot-stable mark keeps the pack...
        QVERIFY2(run2.waitForLine(QStringLiteral("[CodePush] patch 3 reached the boot-stable mark")),
            qPrintable(run2.log()));
        run2.end();
        const QString rejected = home.folder() + QStringLiteral("/code_push/rejected.json");
        {
            // A player who closes the window a few seconds in, before the
            // mark: the quit runs its sequence and the pack is not to blame.
            AppProcess quick(home.folder(), {}, home.environment());
            QVERIFY2(quick.waitForLine(QStringLiteral("[CodePush] booted patch 3 of ")), qPrintable(quick.log()));
            QVERIFY2(!waitForTitles(quick, QStringLiteral("Quorvalis Patched")).isEmpty(), qPrintable(quick.log()));
            QTest::qWait(2000);
            QVERIFY2(!quick.log().contains(QStringLiteral("reached the boot-stable mark")), qPrintable(quick.log()));
            quick.process().terminate();
            QVERIFY2(quick.process().waitForFinished(kAppLimitMs), qPrintable(quick.log()));
            QVERIFY2(quick.log().contains(QStringLiteral("[CodePush] patch 3 quit before the boot-stable mark; kept")),
                qPrintable(quick.log()));
        }
        {
            AppProcess run3(home.folder(), {}, home.environment());
            QVERIFY2(run3.waitForLine(QStringLiteral("[CodePush] booted patch 3 of ")), qPrintable(run3.log()));
            QVERIFY2(!run3.log().contains(QStringLiteral("missed the boot-stable mark")), qPrintable(run3.log()));
            QFile dropped(rejected);
            QVERIFY(!dropped.exists() || (dropped.open(QIODevice::ReadOnly) && dropped.readAll().trimmed() == "[]"));
            // ...and a start that dies before it (killed outright) drops the pack.
        }
        AppProcess run4(home.folder(), {}, home.environment());
        QVERIFY2(run4.waitForLine(QStringLiteral("[main] box store folder")), qPrintable(run4.log()));
        QVERIFY2(run4.waitForLine(QStringLiteral("[CodePush] patch 3 missed the boot-stable mark; dropped")),
            qPrintable(run4.log()));
        QVERIFY(!run4.log().contains(QStringLiteral("[CodePush] booted patch")));
        QFile dropped(rejected);
        QVERIFY(dropped.open(QIODevice::ReadOnly));
        QVERIFY2(dropped.readAll().contains("\"patch_number\":3"), qPrintable(rejected));
    }
};

QTEST_GUILESS_MAIN(TestAppCodePushBoot)
#include "tst_app_code_push_boot.moc"
