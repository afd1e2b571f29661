// The troubleshooting group and the account and data rows of the settings
// page. The deletion dialogs run over the real sign-in state holder against
// a loopback sign-in host; the report row over the app's upload holder with
// a scripted repository on a manual clock; the log export over a real log
// file in a temporary Documents folder.

#include "core/services/storage/box_signup_completion_store.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/quorvalis_logger.h"
#include "core/services/telemetry/secret_redactor.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "data/datasources/remote/auth_remote_datasource.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/providers/diagnostics_upload_state.h"
#include "presentation/screens/settings/account/account_data_controllers.h"
#include "presentation/screens/settings/troubleshooting/troubleshooting_section_controller.h"
#include "presentation/widgets/common/custom_dialog_result.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "unit/auth/fake_secure_credential_store.h"
#include "unit/auth/run_task.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;
using Kind = DeleteConfirmationController::Kind;

namespace {

const QString kSteam = QStringLiteral("76561198000000001");
// The same token serves as the session's credential, as the expected X-API-Key header of the
// deletion request and as the secret the exported log must mask.
const QString kToken = QStringLiteral("session-token-abcdef-123456");

// A signed-in player over the real sign-in holder; the sign-in host answers
// "/account/delete" as each case scripts it.
struct AccountWorld
{
    // Members are initialised in the order they are declared, and storage takes the folder and the
    // clock, so both have to stay above it.
    TempDir dir;
    ManualClock clock;
    LoopbackHttpServer server;
    StorageService storage { dir.path(), clock, nullptr };
    FakeSecureCredentialStore store;
    std::shared_ptr<AuthLocalDataSource> local;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<AuthAccountDeletionSource> source;
    QStringList calls;
    QList<QUrl> opened;

    // The order matters: the server must listen before its base URL is read, the storage must be
    // initialised before the data source uses it, and the session is applied last, once the holder
    // has its storage, completion store and clock.
    AccountWorld()
    {
        if (!server.listen())
            qFatal("no loopback port");
        runUntilDone(storage.initialize());
        local = std::make_shared<AuthLocalDataSource>(store, &storage);
        auth = std::make_unique<AuthProvider>(std::make_unique<AuthRemoteDatasourceImpl>(server.baseUrl()), local);
        auth->setStorage(&storage);
        auth->setSignupCompletionStore(std::make_shared<BoxSignupCompletionStore>(&storage));
        auth->setClock(&clock);
        server.setFallback(ScriptedResponse::json(200, "{}"));
        auth->applySession({ AuthProvider::AuthState::authenticated, kSteam, kToken, true, false });
        source = std::make_unique<AuthAccountDeletionSource>(auth.get());
    }

    // The callbacks capture this world by pointer, so it must outlive each controller built from
    // them; the tests declare it first for that reason. Every call hands out the same source,
    // which is how typed text and errors carry over from one dialog to the next.
    AccountDataCollaborators collaborators()
    {
        AccountDataCollaborators c;
        c.source = source.get();
        // Resets and navigations go into one list, so a test can compare their order as well as
        // their presence.
        c.resetPlayerData = [this] { calls << QStringLiteral("reset data"); };
        c.navigate = [this](const QString &location) { calls << QStringLiteral("go ") + location; };
        c.openExternal = [this](const QUrl &address) { opened << address; };
        c.dataDeletionUrl = QUrl(QStringLiteral("https://legal.test/data-deletion/"));
        return c;
    }

    int deletionRequests() const { return int(server.requestsTo(QStringLiteral("/account/delete")).size()); }
};

// An upload repository whose answers are scripted; each takes 100 ms of the
// clock.
class ScriptedUploads final : public SettingsRepository
{
public:
    explicit ScriptedUploads(Clock &clock) : m_clock(clock) { }

    // A ticket id answers with that receipt; an empty one fails with `error`.
    QStringList tickets;
    QString error;
    int calls = 0;

    // The call is counted and its ticket taken before the sleep, so a test sees the count at once
    // and the answer is already fixed. The error text is read only after the sleep, so it must
    // stay unchanged until the upload ends.
    QCoro::Task<DiagnosticsUploadResult> uploadDiagnostics(const QString &) override
    {
        ++calls;
        const QString ticket = tickets.isEmpty() ? QString() : tickets.takeFirst();
        co_await m_clock.sleep(100ms);
        DiagnosticsUploadResult result;
        if (ticket.isEmpty())
            result.failure = std::make_shared<ServerFailure>(error);
        else
            result.response = DiagnosticsUploadResponse { ticket, {} };
        co_return result;
    }

private:
    Clock &m_clock;
};

struct TroubleshootingWorld
{
    TempDir documents;
    ManualClock clock;
    QuorvalisLogger logger { clock, documents.path() };
    // Borrowed from the upload holder, which owns the repository, and null until the factory below
    // has run. Tests script it straight after building the world, so it must be set by the end of
    // the constructor.
    ScriptedUploads *repository = nullptr;
    std::unique_ptr<DiagnosticsUploadState> uploads;
    QStringList events;
    QStringList routes;
    QStringList copied;

    TroubleshootingWorld()
    {
        // This is called on the class, so the record it clears is shared by all worlds in the
        // process. Without it, uploads sent by an earlier test could use up this one's limit.
        DiagnosticsUploadState::forgetUploads();
        uploads = std::make_unique<DiagnosticsUploadState>(
            [this] {
                auto made = std::make_unique<ScriptedUploads>(clock);
                repository = made.get();
                return std::unique_ptr<SettingsRepository>(std::move(made));
            },
            clock);
        uploads->updateAuth(kToken);
    }

    TroubleshootingCollaborators collaborators()
    {
        TroubleshootingCollaborators c;
        c.logEvent = [this](const QString &name, const QVariantMap &) { events << name; };
        c.navigate = [this](const QString &location) { routes << location; };
        c.startLogFile = [this] { return logger.initialize(); };
        c.logFilePath = [this] { return logger.getLogFilePath(); };
        // The text is taken by value so that it lives in the coroutine's own frame; a reference
        // could dangle once the coroutine is suspended in the sleep. Nothing is recorded until the
        // clock has moved 10 ms.
        c.copyToClipboard = [this](QString text) -> QCoro::Task<> {
            co_await clock.sleep(10ms);
            copied << text;
        };
        c.uploads = uploads.get();
        c.clock = &clock;
        return c;
    }

    // One tap on "Report an issue" and the upload's 100 ms.
    void report(TroubleshootingSectionController &section)
    {
        // The tap starts the upload and the 150 ms then pass its 100 ms sleep, so the answer is
        // already in when this returns.
        section.reportIssue();
        clock.advance(150ms);
    }
};

// A file that can't be opened reads as empty text, so callers see no difference between a missing
// file and an empty one.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// Each test builds its own world, so only static state, the upload record and the registered
// secrets, can pass from one test to the next.
class SettingsAccountTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows fix the matching rule: blanks around the phrase are ignored, while case and inner
    // blanks count, and the phrase of one dialog never enables the other.
    void phrasesEnableOnlyTheirOwnDialog_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("account, exact") << Kind::Account << "DELETE MY ACCOUNT" << true;
        QTest::newRow("account, blanks around") << Kind::Account << "  DELETE MY ACCOUNT \t" << true;
        QTest::newRow("account, lower case") << Kind::Account << "delete my account" << false;
        QTest::newRow("account, inner blank doubled") << Kind::Account << "DELETE  MY ACCOUNT" << false;
        QTest::newRow("account, the data phrase") << Kind::Account << "DELETE MY DATA" << false;
        QTest::newRow("data, exact") << Kind::Data << "DELETE MY DATA" << true;
        QTest::newRow("data, blanks around") << Kind::Data << " DELETE MY DATA  " << true;
        QTest::newRow("data, lower case") << Kind::Data << "delete my data" << false;
        QTest::newRow("data, the account phrase") << Kind::Data << "DELETE MY ACCOUNT" << false;
    }
    void phrasesEnableOnlyTheirOwnDialog()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        AccountWorld w;
        DeleteConfirmationController dialog(w.collaborators(), kind);
        dialog.updateText(typed);
        QCOMPARE(dialog.canConfirm(), enabled);
        // A press on a disabled button sends nothing and signs nobody out.
        dialog.confirm();
        // The loopback server works in real time, so a request sent by mistake gets 50 ms to
        // arrive before the count is read.
        QTest::qWait(50);
        if (!enabled) {
            QCOMPARE(w.deletionRequests(), 0);
            QVERIFY(w.auth->isSignedIn());
            QVERIFY(w.calls.isEmpty());
        }
    }

    void accountDialogReopensEmpty()
    {
        AccountWorld w;
        // A 500 makes the deletion fail, which leaves both typed text and an error behind for the
        // reopened dialog to be tested against.
        w.server.setRoute("POST", QStringLiteral("/account/delete"), ScriptedResponse::text(500, ""));
        AccountDataRowsController rows(w.collaborators());
        rows.prepareDialog();
        {
            DeleteConfirmationController dialog(w.collaborators(), Kind::Account);
            dialog.updateText(QStringLiteral("DELETE MY ACCOUNT"));
            dialog.confirm();
            QTRY_VERIFY(!dialog.errorText().isEmpty());
            // Closed with "Go back".
            DialogResult result;
            // Once watched, a result resolved as false stands for backing out of the dialog.
            rows.watchAccountDialog(&result);
            dialog.dismissed();
            result.resolve(false);
        }
        // Typed text and error live in the shared source and not in the controller, so a new
        // controller alone would not start empty; the rows clear them before a dialog is shown.
        rows.prepareDialog();
        DeleteConfirmationController again(w.collaborators(), Kind::Account);
        QCOMPARE(again.typedText(), QString());
        QCOMPARE(again.errorText(), QString());
        QVERIFY(!again.canConfirm());

        // Typed in the account dialog, then "Delete data": the data dialog
        // starts empty as well.
        again.updateText(QStringLiteral("DELETE MY DATA"));
        rows.prepareDialog();
        DeleteConfirmationController data(w.collaborators(), Kind::Data);
        QCOMPARE(data.typedText(), QString());
        QVERIFY(!data.canConfirm());
    }

    void accountDialogClosedAfterRowsLeftLeavesTheFlow()
    {
        AccountWorld w;
        auto rows = std::make_unique<AccountDataRowsController>(w.collaborators());
        DialogResult result;
        rows->watchAccountDialog(&result);
        // Text is put into the source directly, so any clearing by the watched result would show.
        w.source->updateTypedText(QStringLiteral("DELETE MY"));
        // Closing the rows ends their interest in the result: resolving it afterwards must leave
        // the typed text as it is.
        rows->close();
        result.resolve(false);
        QCOMPARE(w.source->typedText(), QStringLiteral("DELETE MY"));
        rows.reset();
        DialogResult later;
        later.resolve(false);
        QCOMPARE(w.source->typedText(), QStringLiteral("DELETE MY"));
    }

    void failedDeletionKeepsTheDialogAndItsMessage()
    {
        AccountWorld w;
        w.server.setRoute("POST", QStringLiteral("/account/delete"), ScriptedResponse::text(403, ""));
        DeleteConfirmationController dialog(w.collaborators(), Kind::Account);
        QSignalSpy closing(&dialog, &DeleteConfirmationController::closeRequested);
        dialog.updateText(QStringLiteral("DELETE MY ACCOUNT"));
        dialog.confirm();
        // The player sees this fixed sentence, not the status code 403.
        QTRY_COMPARE(dialog.errorText(), QStringLiteral("Failed to submit delete account request."));
        QCOMPARE(closing.size(), 0);
        QVERIFY(w.auth->isSignedIn());
        QVERIFY(w.calls.isEmpty());
        // After a failure the phrase is kept and the button is enabled again, so a retry needs no
        // retyping.
        QVERIFY(dialog.inputEnabled());
        QCOMPARE(dialog.confirmLabel(), QStringLiteral("Delete account"));
        QVERIFY(dialog.canConfirm());
        // An edit clears the message.
        dialog.updateText(QStringLiteral("DELETE MY ACCOUN"));
        QCOMPARE(dialog.errorText(), QString());
    }

    void busyDeletionLocksFieldAndGoBackThenSignsOut()
    {
        AccountWorld w;
        ScriptedResponse slow = ScriptedResponse::json(202, R"({"status":"scheduled"})");
        // The answer is held back for 400 ms of real time, which keeps the deletion running while
        // the locked state is checked.
        slow.headerDelay = 400ms;
        w.server.setRoute("POST", QStringLiteral("/account/delete"), slow);
        DeleteConfirmationController dialog(w.collaborators(), Kind::Account);
        QSignalSpy closing(&dialog, &DeleteConfirmationController::closeRequested);
        dialog.updateText(QStringLiteral("DELETE MY ACCOUNT"));
        dialog.confirm();
        QTRY_VERIFY(dialog.deleting());
        QVERIFY(!dialog.inputEnabled());
        QVERIFY(!dialog.canConfirm());
        QCOMPARE(dialog.confirmLabel(), QStringLiteral("Deleting…"));
        // Typing while it runs changes nothing; a second press sends nothing.
        dialog.updateText(QStringLiteral("x"));
        // The source is asked instead of the dialog, which shows that the edit was dropped and not
        // merely hidden.
        QCOMPARE(w.source->typedText(), QStringLiteral("DELETE MY ACCOUNT"));
        dialog.confirm();

        QTRY_COMPARE(closing.size(), 1);
        // One request in total covers the second press as well, because it is counted only after
        // the whole flow has ended.
        QCOMPARE(w.deletionRequests(), 1);
        const RecordedRequest request = w.server.requestsTo(QStringLiteral("/account/delete")).first();
        QCOMPARE(request.header("X-API-Key"), kToken.toUtf8());
        // The player's data is reset before the login page is opened, and each happens once.
        QCOMPARE(w.calls, QStringList({ "reset data", "go /login" }));
        QCOMPARE(w.auth->state(), AuthProvider::AuthState::unauthenticated);
        QVERIFY(!w.auth->token());
    }

    void deletionAnsweredAfterTheDialogWentNavigatesNowhere()
    {
        AccountWorld w;
        ScriptedResponse slow = ScriptedResponse::json(202, "{}");
        slow.headerDelay = 300ms;
        w.server.setRoute("POST", QStringLiteral("/account/delete"), slow);
        // The dialog sits on the heap so that it can be destroyed while its request is still
        // running; the source belongs to the world and carries the deletion to its end.
        auto dialog = std::make_unique<DeleteConfirmationController>(w.collaborators(), Kind::Account);
        dialog->updateText(QStringLiteral("DELETE MY ACCOUNT"));
        dialog->confirm();
        QTRY_VERIFY(w.source->deleting());
        dialog.reset();
        QTRY_VERIFY(!w.source->deleting());
        // Anything the finished deletion might still set off gets another 50 ms of event loop
        // before the list is checked for being empty.
        QTest::qWait(50);
        QVERIFY(w.calls.isEmpty());
    }

    void deleteDataSignsOutWithoutADeletionRequest()
    {
        AccountWorld w;
        DeleteConfirmationController dialog(w.collaborators(), Kind::Data);
        QStringList order;
        // The calls made so far are copied at the moment of closing. Had the reset come first, the
        // list would read "closed", "reset data" instead of "closed" alone.
        connect(&dialog, &DeleteConfirmationController::closeRequested, this,
            [&] { order << QStringLiteral("closed"); order += w.calls; });
        dialog.updateText(QStringLiteral("DELETE MY DATA"));
        dialog.confirm();
        // The dialog closes first; the sign-out is not waited for.
        QCOMPARE(order, QStringList { "closed" });
        // The reset has already happened when confirm returns, while the sign-out is only reached
        // later through the event loop.
        QCOMPARE(w.calls, QStringList { "reset data" });
        QTRY_COMPARE(w.auth->state(), AuthProvider::AuthState::unauthenticated);
        QCOMPARE(w.deletionRequests(), 0);
    }

    void reviewDeletionOpensTheConfiguredPage()
    {
        AccountWorld w;
        AccountDataRowsController rows(w.collaborators());
        rows.reviewDeletion();
        QCOMPARE(w.opened, QList<QUrl> { QUrl(QStringLiteral("https://legal.test/data-deletion/")) });
    }

    void routesAndTheirEvents()
    {
        TroubleshootingWorld w;
        TroubleshootingSectionController section(w.collaborators());
        section.openDiagnostics();
        section.openPerformanceMonitor();
        QCOMPARE(w.events, QStringList({ "diagnostics_opened", "performance_monitor_opened" }));
        QCOMPARE(w.routes, QStringList({ "/diagnostics", "/performance-monitor" }));
    }

    void reportShowsTicketAndRateLimitsTheSixthTap()
    {
        TroubleshootingWorld w;
        TroubleshootingSectionController section(w.collaborators());
        // A failure first: shown as an error, not counted.
        w.repository->error = QStringLiteral("Server said no");
        w.report(section);
        QCOMPARE(section.message(), QStringLiteral("Server said no"));
        QVERIFY(section.messageIsError());
        // A failure with an empty text must still tell the player something, so the fallback
        // message takes its place.
        w.repository->error.clear();
        w.report(section);
        QCOMPARE(section.message(), DiagnosticsUploadState::kFallbackError);

        for (int i = 1; i <= 5; ++i) {
            w.repository->tickets << QStringLiteral("T-%1").arg(i);
            section.reportIssue();
            // The tap clears the last message before the upload runs.
            QCOMPARE(section.message(), QString());
            QVERIFY(section.uploading());
            w.clock.advance(150ms);
            QCOMPARE(section.message(), QStringLiteral("Logs sent. Reference T-%1").arg(i));
            QVERIFY(!section.messageIsError());
        }
        // Two failures and five successes make seven calls. The next tap must leave the count at
        // seven, so the limit is applied before the repository is reached; that the fifth success
        // got through shows the failures took no place in it.
        QCOMPARE(w.repository->calls, 7);
        section.reportIssue();
        QCOMPARE(w.repository->calls, 7);
        QCOMPARE(section.message(), QString());
        // The refusal appears on the short-lived result line, not in the message, which stays
        // empty.
        QCOMPARE(section.reportResult()->text(), TroubleshootingSectionController::kRateLimitText);
        QCOMPARE(section.reportResult()->color(), ResultLineController::kErrorColor);
        // The line clears itself with the clock; 2100 ms is enough to outlast it.
        w.clock.advance(2100ms);
        QCOMPARE(section.reportResult()->text(), QString());
        // An hour later the five have aged out.
        w.clock.advance(1h);
        // The latest success is now more than an hour old by the clock, as the 2100 ms came on top
        // of the hour, so none of the five counts any more.
        w.repository->tickets << QStringLiteral("T-6");
        w.report(section);
        QCOMPARE(section.message(), QStringLiteral("Logs sent. Reference T-6"));
    }

    void reportAnswerAfterTheSectionLeftShowsNothing()
    {
        TroubleshootingWorld w;
        TroubleshootingSectionController section(w.collaborators());
        w.repository->tickets << QStringLiteral("T-1");
        section.reportIssue();
        // A tap while it runs starts nothing more.
        section.reportIssue();
        section.close();
        w.clock.advance(150ms);
        // Only the first tap reached the repository.
        QCOMPARE(w.repository->calls, 1);
        // The upload belongs to the holder, not to the section, so it still finishes and keeps its
        // ticket; only the display is dropped.
        QCOMPARE(w.uploads->lastTicketId(), std::optional(QStringLiteral("T-1")));
        QCOMPARE(section.message(), QString());
    }

    void exportWritesTheRedactedTailAfterTheBanner()
    {
        TroubleshootingWorld w;
        // Registered secrets are static state. They are cleared first so that the token is still
        // unknown when the next lines are logged.
        SecretRedactor::clearSecrets();
        run(w.logger.log(QStringLiteral("Starting backend..."), QStringLiteral("BACKEND")));
        // Kept before the token was known as a secret; still masked in the file.
        run(w.logger.log(QStringLiteral("player config with ") + kToken));
        // Registering the token only now means that the masking has to happen when the kept lines
        // are written to the file, not just when they are logged.
        SecretRedactor::registerSecret(kToken);

        TroubleshootingSectionController section(w.collaborators());
        QSignalSpy ready(&section, &TroubleshootingSectionController::logFileReady);
        // The export starts the log file through the logger's initialize, which is what brings the
        // lines logged earlier into it.
        section.exportLogs();
        QTRY_COMPARE(ready.size(), 1);
        QCOMPARE(w.events, QStringList { "logs_exported" });
        const QString path = ready.first().first().toString();
        QVERIFY(path.startsWith(w.documents.path() + QStringLiteral("/quorvalis_logs/quorvalis_")));
        const QStringList lines = readAll(path).split(u'\n', Qt::SkipEmptyParts);
        // Four banner lines, at 0 to 3, are followed by the two kept lines at 4 and 5; empty parts
        // are skipped, so the final line break adds no seventh.
        QCOMPARE(lines.size(), 6);
        QVERIFY(lines.at(1).endsWith(QStringLiteral("Quorvalis Session Started")));
        QVERIFY(lines.at(4).endsWith(QStringLiteral("[BACKEND] Starting backend...")));
        QVERIFY(lines.at(5).contains(SecretRedactor::kReplacement));
        // The whole file is searched, so the token may not appear next to its replacement or in
        // any other line either.
        QVERIFY(!readAll(path).contains(kToken));
        // Later lines follow in the same file.
        run(w.logger.log(QStringLiteral("after export")));
        QVERIFY(readAll(path).endsWith(QStringLiteral("after export\n")));
        SecretRedactor::clearSecrets();
    }

    void exportWithoutAFileOrAfterLeavingShowsNoDialog()
    {
        TroubleshootingWorld w;
        TroubleshootingCollaborators c = w.collaborators();
        // The export gets as far as asking for the path and receives none, so there is nothing a
        // dialog could show.
        c.logFilePath = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        TroubleshootingSectionController noPath(c);
        QSignalSpy none(&noPath, &TroubleshootingSectionController::logFileReady);
        noPath.exportLogs();
        QTest::qWait(20);
        QCOMPARE(none.size(), 0);

        TroubleshootingCollaborators slow = w.collaborators();
        // Starting the file now takes 50 ms of the manual clock, which leaves the export suspended
        // until the test moves time on.
        slow.startLogFile = [&w]() -> QCoro::Task<> { co_await w.clock.sleep(50ms); };
        TroubleshootingSectionController left(slow);
        QSignalSpy gone(&left, &TroubleshootingSectionController::logFileReady);
        left.exportLogs();
        left.close();
        // The 100 ms pass that wait, so the export resumes on a closed section and must not
        // announce a file.
        w.clock.advance(100ms);
        QCOMPARE(gone.size(), 0);
    }

    void copyPathShowsItsLineOnlyWhileTheSectionIsShown()
    {
        TroubleshootingWorld w;
        auto section = std::make_unique<TroubleshootingSectionController>(w.collaborators());
        {
            LogFileDialogController dialog(w.collaborators());
            dialog.setSection(section.get());
            dialog.setPath(QStringLiteral("/tmp/a.log"));
            QSignalSpy closing(&dialog, &LogFileDialogController::closeRequested);
            dialog.copyPath();
            // Copying takes 10 ms of the clock, so after 20 ms both the copy and what follows it
            // are done.
            w.clock.advance(20ms);
            QCOMPARE(w.copied, QStringList { "/tmp/a.log" });
            QCOMPARE(closing.size(), 1);
            // The confirmation goes to the section's line because the dialog itself has asked to
            // close.
            QCOMPARE(section->exportResult()->text(), TroubleshootingSectionController::kPathCopiedText);
        }
        w.clock.advance(2100ms);
        QCOMPARE(section->exportResult()->text(), QString());

        // The page left while the dialog stayed open: copied, nothing shown,
        // whether the section is only closed or already gone.
        LogFileDialogController dialog(w.collaborators());
        dialog.setSection(section.get());
        dialog.setPath(QStringLiteral("/tmp/b.log"));
        section->close();
        dialog.copyPath();
        w.clock.advance(20ms);
        QCOMPARE(w.copied.last(), QStringLiteral("/tmp/b.log"));
        QCOMPARE(section->exportResult()->text(), QString());
        // This copy starts while the section exists and ends after it has been destroyed, so the
        // dialog must not reach for the section without checking that it is still there.
        dialog.copyPath();
        section.reset();
        w.clock.advance(20ms);
        // All three copies arrived, /tmp/a.log once and /tmp/b.log twice: losing the section stops
        // the confirmation, not the copying.
        QCOMPARE(w.copied.size(), 3);
    }
};

QTEST_MAIN(SettingsAccountTest)
#include "tst_settings_account.moc"
