// The running application's troubleshooting group and account and data
// rows, driven over AT-SPI as a player would: the exported log file holds
// its banner and no session token, a report reaches the fake
// backend's uploads with its reference shown, "Delete data" signs out
// without a deletion request, and a typed and confirmed account deletion
// reaches the backend with the session token, signs out and leaves no
// session for the next start. Grabs of the two dialogs go to
// build/screenshots.
#include "integration/settings/settings_app_run.h"
#include "support/fake_backend/diagnostics_role.h"

#include <QDirIterator>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Compared in two forms below: as text against the exported log, and as UTF-8 bytes against the
// key the upload carried.
const QString kSessionToken = QString::fromLatin1(kProfileSessionToken);
// Text of the signed-out start page. Both cases wait for it as their proof that the app has
// dropped its session.
const QString kSignInEntry = QStringLiteral("Sign in with an API token instead");

// Counts files at any depth; folders themselves are not counted, and a folder that does not exist
// gives 0.
int filesUnder(const QString &folder)
{
    int count = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // hasNext() does not move the iterator, so without this step the loop would never end.
        it.next();
        ++count;
    }
    return count;
}

// The showing push button of that name nearest the dialog's phrase field:
// the dialog's action, not the page's button of the same name behind it.
std::optional<AtspiNode> dialogButton(A11yDriver &driver, const QString &name, const QString &fieldName)
{
    // A short wait is enough: callers have already seen the dialog open. The field is the anchor
    // because its name, unlike the button's, belongs to the dialog alone.
    const std::optional<AtspiNode> field = driver.waitForShowing(QString(), atspiNamed(fieldName), 2000);
    if (!field)
        return std::nullopt;
    const QPoint anchor = driver.extents(*field).center();
    std::optional<AtspiNode> best;
    int bestDistance = 0;
    // Centres are compared by horizontal plus vertical distance. With the field at (700, 450), a
    // dialog button at (760, 530) is 60 + 80 = 140 away and the page's at (1200, 800) is 500 + 350
    // = 850, so the dialog's wins.
    for (const AtspiNode &node : driver.showing(QString::fromLatin1(kPushButton), atspiNamed(name))) {
        const int distance = (driver.extents(node).center() - anchor).manhattanLength();
        // The first button is taken whatever its distance, so the starting 0 in bestDistance is
        // never compared. On a tie the earlier one stays.
        if (!best || distance < bestDistance) {
            best = node;
            bestDistance = distance;
        }
    }
    // Empty when no button of that name shows, so callers test the result before they click it.
    return best;
}

} // namespace

// Each case builds its own ProfileAppRun, because both end signed out and could not hand a usable
// session on. The helpers return false or a text instead of asserting, since the QtTest macros
// return only from the function they stand in; the slots turn the result into a failure.
class SettingsAccountE2eTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

    // Clicks the page's button, scrolled into sight.
    static bool clickOnPage(A11yDriver &driver, const QString &name)
    {
        const std::optional<AtspiNode> node
            = driver.scrollUntilShowing(QString::fromLatin1(kPushButton), atspiNamed(name), 40);
        // False both when the button never came into sight and when the click failed. It looks the
        // button up by name alone, so use it only while no dialog with a button of the same name
        // is open; dialogButton is for that.
        return node && driver.clickNode(*node);
    }

    static bool waitLabel(A11yDriver &driver, const QString &text)
    {
        // The whole text must match, not a part of it.
        return driver.waitForShowing(QString::fromLatin1(kLabel), atspiNamed(text), kSettingsEventLimitMs)
            .has_value();
    }

    // A press on the dim beside the dialog, well left of its field.
    static bool pressOutside(A11yDriver &driver, const QString &fieldName)
    {
        const std::optional<AtspiNode> title = driver.waitForShowing(QString(), atspiNamed(fieldName), 2000);
        if (!title)
            return false;
        const QRect box = driver.extents(*title);
        // A field whose left edge is at x = 520 gives a press at x = 220, level with the field's
        // top. This holds while the dialog reaches less than 300 pixels left of its field and the
        // field starts more than 300 from the window's edge.
        return driver.clickAt(QPoint(box.left() - 300, box.top()));
    }

    // Focus in the dialog's phrase field, its text selected, then typed over.
    static bool typePhrase(A11yDriver &driver, const QString &fieldName, const QString &phrase)
    {
        const std::optional<AtspiNode> field = driver.waitForShowing(QString(), atspiNamed(fieldName), 2000);
        if (!field || !driver.clickNode(*field))
            return false;
        // Keys go to whatever holds the focus, so the click gets a moment to take effect first.
        QTest::qWait(150);
        // Selecting everything lets the helper be called twice on one field. Without it, the
        // second phrase of the account case would be added to the first and read "delete my
        // accountDELETE MY ACCOUNT".
        if (!driver.keys({ QStringLiteral("ctrl+a") }) || !driver.type(phrase))
            return false;
        // Lets the dialog take in the new text before a caller presses its button.
        QTest::qWait(300);
        return true;
    }

    // Signed in, through the gear to the page, down to its troubleshooting
    // group; empty when there, else what failed.
    static QString startOnTroubleshooting(ProfileAppRun &run)
    {
        const QString failure = startProfileApp(run, program());
        if (!failure.isEmpty())
            return failure;
        // run.driver is used only after a start without failure.
        A11yDriver &driver = *run.driver;
        if (!driver.click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Settings")), kSettingsEventLimitMs))
            return QStringLiteral("the settings gear was not clicked: ") + driver.lastFailure();
        // The "Manage" button stands for the page being up. Scrolling further down is left to
        // clickOnPage.
        if (!driver.waitForShowing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Manage")),
                kSettingsEventLimitMs))
            return QStringLiteral("the settings page did not show: ") + driver.lastFailure();
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void logsReportAndDeleteData()
    {
        ProfileAppRun run;
        const QString failure = startOnTroubleshooting(run);
        // Asked before the failure is judged, so a machine that lacks what the run needs skips the
        // case and does not fail it.
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        const QString name = QStringLiteral("tst_settings_e2e_account_logs");
        QVERIFY2(checkRun(run, failure.isEmpty(), name, "the page did not open"), qPrintable(failure));
        A11yDriver &driver = *run.driver;

        // Export: a new file in Documents with the session so far.
        const int before = int(exportedLogs().size());
        QVERIFY(checkRun(run, clickOnPage(driver, QStringLiteral("Export logs")), name, "\"Export logs\" not clicked"));
        const std::optional<AtspiNode> copy = driver.waitForShowing(
            QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Copy path")), kSettingsEventLimitMs);
        QVERIFY(checkRun(run, copy.has_value(), name, "no log file dialog"));
        // Compared with the count taken before the click, so logs already in the folder do no
        // harm. It also makes sure the list is not empty for last() below.
        QVERIFY(checkRun(run, int(exportedLogs().size()) == before + 1, name, "no new log file"));
        // The names sort by time, so the last is the one just written.
        const QString logFile = exportedLogs().last();
        QVERIFY(checkRun(run, waitLabel(driver, logFile), name, "the dialog does not show the file's path"));
        QVERIFY(checkRun(run, driver.clickNode(*copy), name, "\"Copy path\" not clicked"));
        // The dialog has to be gone before the next button on the page can be clicked.
        QVERIFY(checkRun(run,
            driver.waitUntilNotShowing(
                QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Copy path")), kSettingsEventLimitMs),
            name, "the log file dialog stayed open"));
        // A file that cannot be read gives an empty text. The banner check comes first and fails
        // on that, so the token check after it cannot pass merely because nothing was read.
        const QString exported = readExportedLog(logFile);
        QVERIFY2(checkRun(run, exported.contains(QStringLiteral("Quorvalis Session Started")), name, "no banner"),
            qPrintable(exported.left(2000)));
        QVERIFY(checkRun(run, !exported.contains(kSessionToken), name, "the session token is in the log file"));

        // Report: the fake receives the bundle; its reference is shown.
        DiagnosticsRole *diagnostics = run.backend->role<DiagnosticsRole>();
        QVERIFY(diagnostics);
        QVERIFY(checkRun(
            run, clickOnPage(driver, QStringLiteral("Report an issue")), name, "\"Report an issue\" not clicked"));
        // Matched by its beginning, as the reference after it is not known beforehand. The limit
        // is twice the usual one.
        const std::optional<AtspiNode> sent = driver.waitForShowing(
            QString::fromLatin1(kLabel), atspiNameStarting(QStringLiteral("Logs sent. Reference ")), 60000);
        QVERIFY(checkRun(run, sent.has_value(), name, "no \"Logs sent. Reference\""));
        // Exactly one, which also makes first() below valid.
        QVERIFY(checkRun(run, diagnostics->uploads().size() == 1, name, "not one upload"));
        QVERIFY(checkRun(run, diagnostics->uploads().first().apiKey == kSessionToken.toUtf8(), name,
            "the upload did not carry the session token"));
        QVERIFY(checkRun(run, filesUnder(diagnostics->uploadsDir()) > 1, name, "no files in the fake's uploads"));
        // Cuts the fixed beginning off, so "Logs sent. Reference ABC" leaves "ABC", which must
        // then exist by that name in the fake's uploads folder.
        const QString ticket = sent->name.mid(QStringLiteral("Logs sent. Reference ").size());
        QVERIFY(checkRun(run, !ticket.isEmpty() && QDir(diagnostics->uploadsDir()).exists(ticket), name,
            "the reference is not the fake's ticket"));

        // Delete data: the new texts, a press outside keeps the dialog, the
        // phrase signs out with no deletion request.
        QVERIFY(checkRun(run, driver.scrollUntilShowing(QString::fromLatin1(kPushButton),
                                    atspiNamed(QStringLiteral("Delete data")), 40)
                                  .has_value(),
            name, "\"Delete data\" never showed"));
        QVERIFY(checkRun(run,
            waitLabel(driver,
                QStringLiteral("Signs you out and removes your cached account data from this computer. To delete "
                               "your account and its data, use Delete my account.")),
            name, "the row's new description is missing"));
        QVERIFY(checkRun(run, clickOnPage(driver, QStringLiteral("Delete data")), name, "\"Delete data\" not clicked"));
        const QString dataField = QStringLiteral("Type DELETE MY DATA to confirm");
        QVERIFY(checkRun(run, driver.waitForShowing(QString(), atspiNamed(dataField), kSettingsEventLimitMs).has_value(),
            name, "no data dialog"));
        QTest::qWait(400);
        // These grabs are for people to look at, so their results are not checked. The window
        // stays at 1280 × 800 for the steps that follow; the helpers read positions afresh, so the
        // move does not mislead them.
        for (const QSize size : { QSize(1440, 900), QSize(1280, 800) }) {
            resizeWindow(run, program(), size);
            grabWindow(run.window).save(
                profileShotPath(QStringLiteral("settings_delete_data_dialog_%1x%2").arg(size.width()).arg(size.height())));
        }
        QVERIFY(checkRun(run, pressOutside(driver, dataField), name, "no press outside"));
        // Gives the dialog time to close if the press were to close it; looking at once could
        // still find it on its way out.
        QTest::qWait(500);
        QVERIFY(checkRun(run, driver.waitForShowing(QString(), atspiNamed(dataField), 2000).has_value(), name,
            "a press outside closed the data dialog"));
        QVERIFY(checkRun(run,
            typePhrase(driver, dataField, QStringLiteral("DELETE MY DATA")), name,
            "the phrase was not typed"));
        const std::optional<AtspiNode> confirm = dialogButton(driver, QStringLiteral("Delete data"), dataField);
        QVERIFY(checkRun(run, confirm && driver.clickNode(*confirm), name, "the dialog's \"Delete data\" not clicked"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString(), atspiNamed(kSignInEntry), kSettingsEventLimitMs).has_value(), name,
            "the sign-in page did not show"));
        // Looked at only once the sign-in page shows, when signing out has run its course.
        QVERIFY(checkRun(run, !run.backend->requestLog().contains(QStringLiteral("POST /account/delete")), name,
            "\"Delete data\" sent a deletion request"));
        run.app->end();
    }

    void accountDeletionTypedAndConfirmed()
    {
        ProfileAppRun run;
        const QString failure = startOnTroubleshooting(run);
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        const QString name = QStringLiteral("tst_settings_e2e_account_delete");
        QVERIFY2(checkRun(run, failure.isEmpty(), name, "the page did not open"), qPrintable(failure));
        A11yDriver &driver = *run.driver;

        QVERIFY(checkRun(
            run, clickOnPage(driver, QStringLiteral("Delete account")), name, "\"Delete account\" not clicked"));
        const QString field = QStringLiteral("Type DELETE MY ACCOUNT to confirm");
        QVERIFY(checkRun(run, driver.waitForShowing(QString(), atspiNamed(field), kSettingsEventLimitMs).has_value(),
            name, "no account dialog"));
        // The lower-case phrase leaves the button disabled: a press sends nothing.
        QVERIFY(checkRun(run, typePhrase(driver, field, QStringLiteral("delete my account")), name, "not typed"));
        std::optional<AtspiNode> confirm = dialogButton(driver, QStringLiteral("Delete account"), field);
        QVERIFY(checkRun(run, confirm && driver.clickNode(*confirm), name, "the dialog's button not pressed"));
        // Time for a wrongly sent request to reach the backend's log before its absence is
        // checked.
        QTest::qWait(500);
        QVERIFY(checkRun(run, !run.backend->requestLog().contains(QStringLiteral("POST /account/delete")), name,
            "a lower-case phrase sent the deletion"));
        QVERIFY(checkRun(run, driver.waitForShowing(QString(), atspiNamed(field), 2000).has_value(), name,
            "the dialog closed"));

        QVERIFY(checkRun(run, typePhrase(driver, field, QStringLiteral("DELETE MY ACCOUNT")), name, "not typed"));
        for (const QSize size : { QSize(1440, 900), QSize(1280, 800) }) {
            resizeWindow(run, program(), size);
            grabWindow(run.window).save(profileShotPath(
                QStringLiteral("settings_delete_account_dialog_%1x%2").arg(size.width()).arg(size.height())));
        }
        // Found again because the two resizes may have moved the button since the first press.
        confirm = dialogButton(driver, QStringLiteral("Delete account"), field);
        QVERIFY(checkRun(run, confirm && driver.clickNode(*confirm), name, "the dialog's button not clicked"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString(), atspiNamed(kSignInEntry), kSettingsEventLimitMs).has_value(), name,
            "the sign-in page did not show after the deletion"));
        // The fake accepts only the session's own token; it answered 2xx,
        // or the app would have stayed on the dialog with its error.
        QVERIFY(checkRun(run, run.backend->requestLog().count(QStringLiteral("POST /account/delete")) == 1, name,
            "not one deletion request"));

        // The next start has no session: the sign-in page, no coach.
        run.driver.reset();
        // The driver, tied to the old process, was dropped just before. The local reference named
        // driver must not be used from here on; the steps below go through run.driver.
        run.app->end();
        // Started by hand over the same support folders, as restartOnSettings would go on to look
        // for the settings page, which a signed-out app does not reach. The lambda runs at once
        // and yields the run's own variables with the accessibility ones laid over them; on a
        // shared name the latter win.
        run.app = std::make_unique<AppProcess>(run.shell.support, QStringList {}, [&run] {
            QProcessEnvironment extra = run.shell.extra;
            const QProcessEnvironment a11y = A11yDriver::appEnvironment();
            for (const QString &key : a11y.keys())
                extra.insert(key, a11y.value(key));
            return extra;
        }());
        // The old window id went with the old process, so it is looked up by the new one's pid.
        run.window = windowOf(program(), run.app->pid());
        QVERIFY(checkRun(run, !run.window.isEmpty(), name, "the next start showed no window"));
        run.driver.emplace(*run.atspi, run.app->pid(), program());
        // The new driver must attach to the new process before anything can be waited for in its
        // tree.
        QVERIFY(checkRun(run, run.driver->attach(kAppLimitMs), name, "no accessibility tree at the next start"));
        QVERIFY(checkRun(run,
            run.driver->waitForShowing(QString(), atspiNamed(kSignInEntry), kSettingsEventLimitMs).has_value(), name,
            "the next start did not open on the sign-in page"));
        // Checked after the sign-in page shows, so the start has got far enough for the absence of
        // the line to mean something.
        QVERIFY(checkRun(run, !run.app->log().contains(QStringLiteral("Backend ready for settings")), name,
            "the next start restored a session"));
        run.app->end();
    }
};

QTEST_MAIN(SettingsAccountE2eTest)
#include "tst_settings_e2e_account.moc"
