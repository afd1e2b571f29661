// The runtime install flow on loopback: the fake backend serves the fake
// installer program as the bootstrapper, the real hidden runner starts it,
// and a test verifier stands in for the signature check. Every case ends
// with the private folder gone.

#include "core/network/http_transport.h"
#include "core/services/web_runtime/web_runtime_installer.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/webview_bootstrapper_role.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTest>

#include <csignal>
#include <memory>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// The path is a macro that the build defines as a string literal; without it this file does not
// compile.
const QString kProgram = QStringLiteral(QUORVALIS_FAKE_WEBVIEW_INSTALLER_PROGRAM);

// What the verifier saw; written on the worker, read after the install.
struct VerifierLog
{
    // Guards the fields below while the verifier writes them. The tests read all but the call
    // count without it, so they do so only after install has delivered its result.
    QMutex mutex;
    // One path is appended per call, so the size of the list is the number of calls.
    QStringList files;
    // Permissions and bytes are overwritten by each call and describe the last file seen.
    QFileDevice::Permissions filePermissions;
    QFileDevice::Permissions folderPermissions;
    QByteArray bytes;

    int calls()
    {
        QMutexLocker lock(&mutex);
        return int(files.size());
    }
};

// Builds a verifier that notes the file it is given and then answers with refusal: nullopt
// accepts, a text refuses and becomes part of the install error. The log is captured as a shared
// pointer, so it outlives a test body that drops the installer while the run goes on.
BootstrapperVerifier recordingVerifier(std::shared_ptr<VerifierLog> log, std::optional<QString> refusal)
{
    return [log, refusal](const QString &file) -> std::optional<QString> {
        QMutexLocker lock(&log->mutex);
        log->files.append(file);
        // Everything is read during the call, since the file and its folder are removed before the
        // install ends.
        log->filePermissions = QFileInfo(file).permissions();
        log->folderPermissions = QFileInfo(QFileInfo(file).path()).permissions();
        QFile read(file);
        // If the file cannot be opened, bytes stays empty and the comparison with the expected
        // content fails.
        if (read.open(QIODevice::ReadOnly))
            log->bytes = read.readAll();
        return refusal;
    };
}

// Lines of the fake installer's record, without their key.
QStringList recorded(const QString &record, const QString &key)
{
    // A record that does not exist yet gives the same empty list as one without the key, which
    // lets the tests poll this function while the installer is starting.
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The space after the key keeps a longer key with the same beginning out. For the key
        // "pid", the line "pid 4321" gives mid(4), "4321". Keys have to be ASCII, because the
        // offset counts characters of the key but is applied to bytes.
        if (line.startsWith(key.toUtf8() + ' '))
            values.append(QString::fromUtf8(line.mid(key.size() + 1)));
    }
    return values;
}

// Signal 0 delivers nothing and only asks whether the process can be signalled. A child that has
// ended but is not reaped would still count as alive.
bool processAlive(qint64 pid)
{
    // The runner reaps what it kills, so a killed child is gone from the table.
    return ::kill(pid_t(pid), 0) == 0;
}

QStringList entries(const QString &folder)
{
    // Hidden and system entries are listed too, so a leftover dot file also fails the checks for
    // an empty folder.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

// Cases share one backend and the bytes of the fake installer; each makes its own temporary
// folders, log and installer, so rows do not see each other's files.
class TstWebRuntimeInstaller : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase; loopbackOptions takes its address whenever no URL is passed.
    std::unique_ptr<FakeBackend> m_backend;
    // The fake installer as it lies on disk, the reference for what the verifier must have seen
    // after a download.
    QByteArray m_programBytes;

    // Options for a plain http server on this machine. The installer's private folder is created
    // under the caller's root, so listing that root shows whatever an install leaves there.
    WebRuntimeInstallerOptions loopbackOptions(const TempDir &root, QUrl url = {}) const
    {
        WebRuntimeInstallerOptions options;
        options.bootstrapperUrl
            = url.isEmpty() ? QUrl(m_backend->baseUrl().toString() + QStringLiteral("/fwlink/p/?LinkId=2124703")) : url;
        options.tempRoot = root.path();
        options.allowLoopbackHttp = true;
        return options;
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the other cases, so they can rely on the backend and the
    // program bytes. A port of 0 means that listening failed.
    void initTestCase()
    {
        m_backend = std::make_unique<FakeBackend>(FakeBackend::defaultFixturesDir());
        m_backend->addRole(std::make_unique<WebViewBootstrapperRole>());
        QVERIFY(m_backend->listen() != 0);
        QFile program(kProgram);
        QVERIFY(program.open(QIODevice::ReadOnly));
        m_programBytes = program.readAll();
    }

    // Runs after each row, also a failed one. Child processes inherit these variables, so a mode
    // such as "hang" would otherwise reach the next row.
    void cleanup()
    {
        qunsetenv("FAKE_WEBVIEW_INSTALLER_MODE");
        qunsetenv("FAKE_WEBVIEW_INSTALLER_RECORD");
    }

    void installFlow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<std::optional<QString>>("refusal");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<bool>("ran");

        // Qt Test checks the type of each value against its column, so the empty case needs a
        // typed optional and not a bare nullopt.
        const std::optional<QString> none;
        QTest::newRow("success") << "exit0" << none << none << true;
        QTest::newRow("installer exit 1") << "exit1" << none << std::optional<QString>("installer exit 1") << true;
        // The expected text says 5 minutes although installFlow sets runLimit to 1500 ms: the
        // message does not follow the option.
        QTest::newRow("hang: killed at the limit")
            << "hang" << none << std::optional<QString>("the Microsoft installer did not finish within 5 minutes")
            << true;
        // The verifier's text is wrapped, not replaced: the reason goes between the brackets of
        // "installer refused (...)". The mode would exit with 0, so only the refusal can cause the
        // error.
        QTest::newRow("refused by the signature check: deleted unrun")
            << "exit0" << std::optional<QString>("signed by \"Someone Else\"")
            << std::optional<QString>("installer refused (signed by \"Someone Else\")") << false;
    }

    void installFlow()
    {
        QFETCH(QString, mode);
        QFETCH(std::optional<QString>, refusal);
        QFETCH(std::optional<QString>, error);
        QFETCH(bool, ran);

        // The record lives in scratch, outside root, because root must be empty at the end.
        TempDir root, scratch;
        const QString record = scratch.filePath(QStringLiteral("record.txt"));
        // Both variables have to be set before install, since the child gets its environment when
        // it starts.
        qputenv("FAKE_WEBVIEW_INSTALLER_MODE", mode.toUtf8());
        qputenv("FAKE_WEBVIEW_INSTALLER_RECORD", QFile::encodeName(record));
        auto log = std::make_shared<VerifierLog>();
        WebRuntimeInstallerOptions options = loopbackOptions(root);
        // Short enough for the hang row to end soon, but the rows that exit by themselves must
        // also finish within it.
        options.runLimit = 1500ms;
        WebRuntimeInstaller installer(
            threadNetworkManager(), Clock::system(), recordingVerifier(log, refusal), hiddenInstallerRunner(), options);

        const WebRuntimeInstallResult result = test::waitFor(installer.install());

        QCOMPARE(result.error, error);
        // The verifier saw the whole download, alone in a folder of its own.
        QCOMPARE(log->calls(), 1);
        const QString file = log->files.first();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("MicrosoftEdgeWebview2Setup.exe"));
        // Going up two levels from the file must give root: the file is in a folder directly below
        // it, not in root itself.
        QCOMPARE(QFileInfo(QFileInfo(file).path()).path(), root.path());
        QVERIFY(log->bytes == m_programBytes);
        // Qt also reports the rights of the current user as separate flags, so the comparisons
        // below mask the value down to owner, group and other.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The folder must have exactly the three owner rights (0700). For the file only the
        // absence of group and other rights is checked.
        QCOMPARE(log->folderPermissions & (ownerOnly | others), ownerOnly);
        QCOMPARE(log->filePermissions & others, QFileDevice::Permissions());

        if (ran) {
            // The program that ran is the very path the verifier was given, not a second copy.
            QCOMPARE(recorded(record, QStringLiteral("program")), QStringList { file });
            QCOMPARE(recorded(record, QStringLiteral("arg")), QStringList({ "/silent", "/install" }));
            const QStringList pids = recorded(record, QStringLiteral("pid"));
            // One pid line means that the installer was started once, without a retry.
            QCOMPARE(pids.size(), 1);
            if (mode == u"hang") {
                // A killed process never reaches the point where it records its exit.
                QVERIFY(recorded(record, QStringLiteral("exit")).isEmpty());
                QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pids.first().toLongLong()), 5000);
            }
        } else {
            // The fake installer writes the record itself, so a missing file shows that it was not
            // started.
            QVERIFY(!QFileInfo::exists(record));
        }
        // No polling here: the folder has to be gone by the time install gives its result.
        QCOMPARE(entries(root.path()), QStringList());
    }

    // The viewer may close while the installer runs: nobody waits for the
    // answer, the installer object is gone, and still the run goes on to its
    // end and the file and folder are removed.
    void installerFileGoesEvenWhenNobodyWaits()
    {
        TempDir root, scratch;
        const QString record = scratch.filePath(QStringLiteral("record.txt"));
        // The installer must still be running when both objects are dropped below; a mode that
        // exits at once could finish first.
        qputenv("FAKE_WEBVIEW_INSTALLER_MODE", "sleep:700");
        qputenv("FAKE_WEBVIEW_INSTALLER_RECORD", QFile::encodeName(record));
        auto log = std::make_shared<VerifierLog>();
        {
            auto installer = std::make_unique<WebRuntimeInstaller>(threadNetworkManager(), Clock::system(),
                recordingVerifier(log, std::nullopt), hiddenInstallerRunner(), loopbackOptions(root));
            // Held by pointer so that the task can be dropped at a chosen moment, before the
            // installer.
            auto running = std::make_unique<QCoro::Task<WebRuntimeInstallResult>>(installer->install());
            // The pid line proves that the process has started. Dropping the objects earlier would
            // interrupt the download instead of the run.
            QTRY_VERIFY_WITH_TIMEOUT(!recorded(record, QStringLiteral("pid")).isEmpty(), 10000);
            QCOMPARE(entries(root.path()).size(), 1);
            running.reset();
            installer.reset();
        }
        // An exit line with 0 means that the installer came to its own end and was not killed
        // along with the objects.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(record, QStringLiteral("exit")), QStringList { "0" }, 10000);
        // The folder is removed some time after the exit line is written, and no result is left to
        // wait for, so this polls.
        QTRY_COMPARE_WITH_TIMEOUT(entries(root.path()), QStringList(), 5000);
    }

    // Whatever the server or the address does, nothing is run and nothing is
    // left behind.
    void downloadRefusals_data()
    {
        QTest::addColumn<bool>("allowLoopbackHttp");
        QTest::addColumn<QString>("start"); // path on the scripted server, or a whole URL
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<QString>("error"); // "%1" is the scripted server's base URL
        // Requests that reached the scripted server; 0 means that the address was turned down
        // before anything was sent to it.
        QTest::addColumn<int>("requests");

        const ScriptedResponse program = ScriptedResponse::text(200, "MZ", "application/octet-stream");
        QTest::newRow("http outside tests: refused unsent")
            << false << "/setup" << program << "download refused (%1/setup)" << 0;
        // The scripted server would count 0 here even if a request had gone to the other host, so
        // the word "refused" in the error is what tells the two apart.
        QTest::newRow("http to a host that is not loopback")
            << true << "http://10.255.255.1/setup" << program << "download refused (http://10.255.255.1/setup)" << 0;
        // The expected text lacks "user:pw@": the credentials must not show up in the error.
        QTest::newRow("user info in the URL")
            << true << "http://user:pw@127.0.0.1/setup" << program << "download refused (http://127.0.0.1/setup)" << 0;
        // A redirect that is not followed is reported as its own status, here 302. An http target
        // on another host gives "refused" with the target's address instead, as a later row shows.
        QTest::newRow("redirect to ftp") << true << "/setup"
                                         << ScriptedResponse::text(302, "").withHeader("Location", "ftp://127.0.0.1/x")
                                         << "download failed (HTTP 302)" << 1;
        QTest::newRow("redirect to a file")
            << true << "/setup" << ScriptedResponse::text(302, "").withHeader("Location", "file:///bin/sh")
            << "download failed (HTTP 302)" << 1;
        QTest::newRow("redirect to http on another host: refused unsent")
            << true << "/setup"
            << ScriptedResponse::text(301, "").withHeader("Location", "http://10.255.255.1/setup.exe")
            << "download refused (http://10.255.255.1/setup.exe)" << 1;
        // The count of 1 shows that the same address is not asked a second time.
        QTest::newRow("redirect to itself")
            << true << "/setup" << ScriptedResponse::text(302, "").withHeader("Location", "/setup")
            << "download failed (HTTP 302)" << 1;
        QTest::newRow("not found") << true << "/setup" << ScriptedResponse::text(404, "gone")
                                   << "download failed (HTTP 404)" << 1;
        QTest::newRow("200 with an empty body")
            << true << "/setup" << ScriptedResponse::text(200, "") << "download failed (HTTP 200)" << 1;
        // Promises 5000 bytes, sends 100 and closes. The server's own length header is switched
        // off so that only the false one is sent.
        ScriptedResponse lying = ScriptedResponse::text(200, QByteArray(100, 'x'), "application/octet-stream");
        lying.sendContentLength = false;
        lying.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("5000")));
        lying.closeAfterBytes = 100;
        QTest::newRow("Content-Length larger than the body")
            << true << "/setup" << lying << "download failed (Connection closed)" << 1;
        // Announces 1 GiB (1073741824 bytes) against the cap of 65536 and keeps sending.
        ScriptedResponse announced = ScriptedResponse::text(200, "", "application/octet-stream");
        announced.sendContentLength = false;
        announced.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("1073741824")));
        announced.endlessChunk = QByteArray(64 * 1024, 'x');
        QTest::newRow("announced beyond the cap")
            << true << "/setup" << announced << "download failed (FormatException: the reply body exceeds 65536 bytes)"
            << 1;
        // With no length to judge by, the cap must hold on the bytes received. One chunk is 65536
        // bytes, exactly the cap, so the body goes over it only with the next one.
        ScriptedResponse endless = ScriptedResponse::text(200, "", "application/octet-stream");
        endless.sendContentLength = false;
        endless.endlessChunk = QByteArray(64 * 1024, 'x');
        QTest::newRow("endless body without a length")
            << true << "/setup" << endless << "download failed (FormatException: the reply body exceeds 65536 bytes)"
            << 1;
        // Ten of the 1000 bytes arrive before the silence, so the limit has to cover the body and
        // not just the wait for the first byte. The 500 ms show as "0.5 s".
        ScriptedResponse stall = ScriptedResponse::text(200, QByteArray(1000, 'x'), "application/octet-stream");
        stall.stallAfterBytes = 10;
        QTest::newRow("stalls past the limit")
            << true << "/setup" << stall << "download failed (no answer within 0.5 s)" << 1;
    }

    void downloadRefusals()
    {
        QFETCH(bool, allowLoopbackHttp);
        QFETCH(QString, start);
        QFETCH(ScriptedResponse, answer);
        QFETCH(QString, error);
        QFETCH(int, requests);

        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setRoute("GET", QStringLiteral("/setup"), answer);
        TempDir root;
        auto log = std::make_shared<VerifierLog>();
        int runs = 0;
        // A start such as "/setup" is completed with the scripted server's address; anything else
        // is taken as a whole URL.
        WebRuntimeInstallerOptions options
            = loopbackOptions(root, start.startsWith(u'/') ? server.url(start) : QUrl(start));
        // Overrides the true set by loopbackOptions, which the first row needs.
        options.allowLoopbackHttp = allowLoopbackHttp;
        options.maxBytes = 64 * 1024;
        options.downloadLimit = 500ms;
        WebRuntimeInstaller installer(
            threadNetworkManager(), Clock::system(), recordingVerifier(log, std::nullopt),
            [&runs](QString, QStringList, std::chrono::milliseconds) -> QCoro::Task<InstallerRun> {
                ++runs;
                // The same answer gives a successful install in redirectOnLoopbackIsFollowed, so a
                // run here would also cost the row its expected error.
                co_return InstallerRun { 0, false, std::nullopt };
            },
            options);

        const WebRuntimeInstallResult result = test::waitFor(installer.install());

        QVERIFY(result.error.has_value());
        // arg is called only when the marker is there, since QString warns about a missing one.
        const QString expected = error.contains(u"%1") ? error.arg(server.baseUrl().toString()) : error;
        if (expected.contains(u'*'))
            QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                            expected, QRegularExpression::UnanchoredWildcardConversion))
                         .match(*result.error)
                         .hasMatch(),
                qPrintable(*result.error));
        else
            QCOMPARE(*result.error, expected);
        QCOMPARE(server.requestCount(), requests);
        QCOMPARE(log->calls(), 0);
        QCOMPARE(runs, 0);
        // Sending must stop soon after the cap is passed. 16 MiB is 256 times the cap, which
        // leaves room for data already in socket buffers.
        QVERIFY2(server.endlessBytesSent() < 16 * 1024 * 1024, qPrintable(QString::number(server.endlessBytesSent())));
        QCOMPARE(entries(root.path()), QStringList());
    }

    // A redirect within the allowed addresses is followed, and only the
    // final answer becomes the file.
    void redirectOnLoopbackIsFollowed()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // The redirect has a body of its own, "moved", so storing the wrong answer would show in
        // the bytes compared below.
        server.setRoute("GET", QStringLiteral("/setup"),
            ScriptedResponse::text(302, "moved").withHeader("Location", server.url("/real").toString().toUtf8()));
        server.setRoute(
            "GET", QStringLiteral("/real"), ScriptedResponse::text(200, "MZ-real", "application/octet-stream"));
        TempDir root;
        auto log = std::make_shared<VerifierLog>();
        QStringList ranWith;
        WebRuntimeInstaller installer(
            threadNetworkManager(), Clock::system(), recordingVerifier(log, std::nullopt),
            [&ranWith](QString program, QStringList arguments, std::chrono::milliseconds) -> QCoro::Task<InstallerRun> {
                ranWith = QStringList { program } + arguments;
                co_return InstallerRun { 0, false, std::nullopt };
            },
            loopbackOptions(root, server.url("/setup")));

        const WebRuntimeInstallResult result = test::waitFor(installer.install());

        QVERIFY2(result.ok(), qPrintable(result.error.value_or(QString())));
        QCOMPARE(log->bytes, QByteArray("MZ-real"));
        // value(0) gives an empty string if the verifier was not called, so the comparison fails
        // instead of the list access asserting.
        QCOMPARE(ranWith, QStringList({ log->files.value(0), "/silent", "/install" }));
        QCOMPARE(entries(root.path()), QStringList());
    }

    void productionPieces()
    {
        // The default link is https, and nothing but https passes without
        // the test switch.
        QCOMPARE(defaultBootstrapperUrl().scheme(), QStringLiteral("https"));
        // Path and query are the ones loopbackOptions puts on the fake backend's address; a change
        // to the link has to be made in both places.
        QCOMPARE(defaultBootstrapperUrl().path(), QStringLiteral("/fwlink/p/"));
        QCOMPARE(defaultBootstrapperUrl().query(), QStringLiteral("LinkId=2124703"));
        QVERIFY(bootstrapperUrlAllowed(defaultBootstrapperUrl(), false));
        QVERIFY(!bootstrapperUrlAllowed(QUrl("http://127.0.0.1/x"), false));
        // Even with the switch on, the name localhost is not accepted, while the literal address
        // ::1 is, with a port as well.
        QVERIFY(!bootstrapperUrlAllowed(QUrl("http://localhost/x"), true));
        QVERIFY(bootstrapperUrlAllowed(QUrl("http://[::1]:8080/x"), true));
        // This system cannot check a signature, so every file is refused.
        TempDir root;
        const QString file = root.write(QStringLiteral("MicrosoftEdgeWebview2Setup.exe"), m_programBytes);
        // The factory returns the verifier, which is then called with the file. A value is the
        // reason for refusing; nullopt would let the file run.
        const std::optional<QString> refusal = nativeBootstrapperVerifier()(file);
        QVERIFY(refusal.has_value());
    }
};

QTEST_GUILESS_MAIN(TstWebRuntimeInstaller)
#include "tst_web_runtime_installer.moc"
