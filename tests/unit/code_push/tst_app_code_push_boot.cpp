// The real binary at its next start: a pack staged by an earlier run boots
// before the root view, its QML is what the window runs, and the window's
// title names the booted patch; the boot-stable mark keeps it, a start that
// ends before the mark drops it.

#include "core/services/app_version.h"
#include "core/services/coach_update/manifest_signature.h"
#include "core/services/code_push/http_code_push_platform.h"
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
        QStringList titles;
        for (int i = 0; i < 200 && titles.isEmpty() && run2.process().state() == QProcess::Running; ++i) {
            titles = titlesContaining(QStringLiteral("Quorvalis Patched"));
            if (titles.isEmpty())
                QTest::qWait(100);
        }
        QVERIFY2(titles.contains(title), qPrintable(titles.join(u'|') + u'\n' + run2.log()));
        QVERIFY(!run2.log().contains(QStringLiteral("did not load")));
        // The start-up's boot-stable mark keeps the pack...
        QVERIFY2(run2.waitForLine(QStringLiteral("[CodePush] patch 3 reached the boot-stable mark")),
            qPrintable(run2.log()));
        run2.end();
        {
            AppProcess run3(home.folder(), {}, home.environment());
            QVERIFY2(run3.waitForLine(QStringLiteral("[CodePush] booted patch 3 of ")), qPrintable(run3.log()));
            // ...and a start that dies before it drops the pack.
        }
        AppProcess run4(home.folder(), {}, home.environment());
        QVERIFY2(run4.waitForLine(QStringLiteral("[main] box store folder")), qPrintable(run4.log()));
        QVERIFY2(run4.waitForLine(QStringLiteral("[CodePush] patch 3 missed the boot-stable mark; dropped")),
            qPrintable(run4.log()));
        QVERIFY(!run4.log().contains(QStringLiteral("[CodePush] booted patch")));
    }
};

QTEST_GUILESS_MAIN(TestAppCodePushBoot)
#include "tst_app_code_push_boot.moc"
