// The real binary on a machine without a keyring: the restore at start reads
// the keyring and finds no session, the link scheme is registered in the
// test's own XDG folders, and a callback link handed over by a second copy
// reaches the sign-in state, which ignores it while no sign-in is pending.

#include "integration/startup/app_process.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QTest>

using namespace quorvalis::test;

class AppSignInTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void restoreLinkSchemeAndHandOver()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(displayMissing());
        TempDir dir;
        AppProcess first(dir.path());
        QVERIFY2(
            first.waitForLine(QStringLiteral("[AuthFlow] restoreManualSession() started")), qPrintable(first.log()));
        QVERIFY2(first.waitForLine(QStringLiteral("[AuthFlow] restoreManualSession() no saved credentials")),
            qPrintable(first.log()));
        QVERIFY2(first.waitForLine(QStringLiteral("[main] quorvalis:// link scheme")), qPrintable(first.log()));

        QFile entry(dir.path() + QStringLiteral("/xdg-data/applications/quorvalis-callback.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QVERIFY(text.contains("MimeType=x-scheme-handler/quorvalis;"));
        // The entry carries the support folder this copy runs on.
        QVERIFY2(text.contains("Exec=/usr/bin/env \"QUORVALIS_APP_SUPPORT_DIR=" + dir.path().toUtf8() + "\" \""
                     + QByteArray(QUORVALIS_APP_BINARY) + "\" %u"),
            text.constData());

        const QString link = QStringLiteral("quorvalis://auth/callback?steam_id=7&token=s3cr3t-token&state=n0nce");
        AppProcess browser(dir.path(), { link });
        QVERIFY(browser.process().waitForFinished(kAppLimitMs));
        QVERIFY2(first.waitForLine(QStringLiteral("[AuthFlow] handleAuthCallback() started")), qPrintable(first.log()));
        QVERIFY2(first.waitForLine(QStringLiteral("[AuthFlow] Ignoring callback - no login in progress")),
            qPrintable(first.log()));
        QVERIFY(!first.log().contains("s3cr3t-token"));
        QCOMPARE(first.process().state(), QProcess::Running);
        first.end();
    }
};

QTEST_MAIN(AppSignInTest)
#include "tst_app_sign_in.moc"
