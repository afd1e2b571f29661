#include "core/errors/app_exception.h"
#include "core/network/client_identity.h"
#include "core/services/telemetry/secret_redactor.h"
#include "core/utils/logging.h"
#include "data/datasources/remote/diagnostics_log_bundle.h"
#include "data/datasources/remote/settings_remote_datasource.h"
#include "data/repositories/settings_repository.h"
#include "presentation/providers/diagnostics_upload_state.h"
#include "support/debug_categories.h"
#include "support/fake_backend/diagnostics_role.h"
#include "support/fake_backend/fake_backend.h"
#include "support/loopback_http_server.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <zlib.h>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::DiagnosticsRole;
using quorvalis::test::FakeBackend;
using quorvalis::test::LoopbackHttpServer;
using quorvalis::test::ManualClock;
using quorvalis::test::ScriptedResponse;
using quorvalis::test::TempDir;

namespace {

constexpr qint64 kCap = kDiagnosticsLogTailBytes;
// Registered secrets: the session's API token and identity token.
const QString kApiToken = QStringLiteral("qv_live_9f8e7d6c5b4a3210");
const QString kIdToken = QStringLiteral("idtok-0a1b2c3d4e5f6789");
// Too short to be a registered secret: it must arrive as it is.
const QString kShortSecret = QStringLiteral("s3cr7x!");

struct Report
{
    QString error;
    QString reason;
};

QByteArray padTo(QByteArray text, qint64 size, char fill = 'a')
{
    // Filler lines of 100 bytes, then one short line to hit the size exactly.
    while (text.size() + 100 <= size)
        text += QByteArray(99, fill) + '\n';
    if (text.size() < size)
        text += QByteArray(size - text.size(), fill);
    return text;
}

QByteArray plantedLines()
{
    return "api token " + kApiToken.toUtf8() + " again " + kApiToken.toUtf8() + "\n" + "identity " + kIdToken.toUtf8()
        + "\n" + R"({"auth": {"token": "gsi-auth-0123456789"}})" + "\n"
        + "Authorization: Bearer abcdefghij.klmnopqrst\n" + "short " + kShortSecret.toUtf8() + "\n";
}

QByteArray gunzip(const QByteArray &packed)
{
    z_stream stream {};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    QByteArray out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - stream.avail_out));
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray("<corrupt gzip>");
}

struct Outcome
{
    std::optional<DiagnosticsUploadResponse> response;
    QString type;
    QString message;
    QString code;
};

} // namespace

class TestDiagnosticsUpload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        quorvalis::test::forceDebugCategory("quorvalis.diagnostics");
        quorvalis::test::forceDebugCategory("quorvalis.diagnostics.upload");
        logging::install();
    }
    void init();
    void cleanup();

    void uploadsTailsRedactedAndGzipped();
    void piecesRedactAsTheWholeText_data();
    void piecesRedactAsTheWholeText();
    void withoutFilesOnlyMetadataGoes();
    void unreadableFileIsLeftOutAndLogged();
    void statuses_data();
    void statuses();
    void silentReplyFailsAfterThirtySeconds_data();
    void silentReplyFailsAfterThirtySeconds();
    void repositoryMapsFailures();
    void stateCountsSuccessfulUploadsPerRollingHour();

private:
    SettingsRemoteDatasourceImpl::Dependencies deps(const QUrl &url);
    Outcome run(SettingsRemoteDatasourceImpl &datasource);
    QString supervisorLog() const { return m_dir->filePath("support/quorvalis_backend.log"); }
    QString coachFolder() const { return m_dir->filePath("support/quorvalis_backend"); }
    QString mainLog() const
    {
        return coachFolder() + "/quorvalis-coach-windows/Quorvalis Coach/_internal/logs/main.log";
    }
    QString gsiLog() const { return coachFolder() + "/quorvalis-coach-windows/Quorvalis Coach/gsi_all_data.jsonl"; }
    QByteArray uploaded(const QString &ticket, const QString &field) const
    {
        QFile file(QDir(m_role->uploadsDir()).filePath(ticket + u'/' + field));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    std::unique_ptr<TempDir> m_dir;
    ManualClock m_clock;
    std::unique_ptr<FakeBackend> m_backend;
    DiagnosticsRole *m_role = nullptr;
    QList<Report> m_reports;
};

void TestDiagnosticsUpload::init()
{
    m_dir = std::make_unique<TempDir>();
    QDir().mkpath(m_dir->filePath("support"));
    m_backend = std::make_unique<FakeBackend>(FakeBackend::defaultFixturesDir());
    auto role = std::make_unique<DiagnosticsRole>(m_dir->filePath("uploads"));
    m_role = role.get();
    m_backend->addRole(std::move(role));
    QVERIFY(m_backend->listen() != 0);
    m_reports.clear();
}

void TestDiagnosticsUpload::cleanup()
{
    m_backend.reset();
    m_dir.reset();
    DiagnosticsUploadState::forgetUploads();
}

SettingsRemoteDatasourceImpl::Dependencies TestDiagnosticsUpload::deps(const QUrl &url)
{
    SettingsRemoteDatasourceImpl::Dependencies d;
    d.uploadUrl = url;
    d.supervisorLog = supervisorLog();
    d.coachFolder = coachFolder();
    d.clock = &m_clock;
    d.appVersion = [] { return QStringLiteral("2.4.1"); };
    d.knownSecrets = [] { return QStringList { kApiToken, kIdToken, kShortSecret }; };
    d.reportError = [this](const QString &error, const QString &reason) { m_reports.append({ error, reason }); };
    return d;
}

// Drives the event loop and the manual clock together, 100 ms of virtual
// time per turn, so the retry's 3 s wait passes quickly and a silent server
// meets the 30 s limit.
Outcome TestDiagnosticsUpload::run(SettingsRemoteDatasourceImpl &datasource)
{
    auto outcome = quorvalis::test::startTask(datasource.uploadDiagnostics(kApiToken));
    QDeadlineTimer deadline(60s);
    // Virtual time runs ten times faster than real time, never faster: a
    // loaded machine must not see the 30 s limits pass before loopback
    // requests had the real time to arrive.
    while (!outcome->done && !deadline.hasExpired()) {
        QTest::qWait(10);
        m_clock.advance(100ms);
    }
    Outcome result;
    if (!outcome->done) {
        result.type = QStringLiteral("not done");
        return result;
    }
    if (!outcome->error) {
        result.response = *outcome->value;
        return result;
    }
    if (auto e = outcome->errorAs<UnauthorizedException>())
        return { std::nullopt, QStringLiteral("UnauthorizedException"), e->message(), e->code().value_or("") };
    if (auto e = outcome->errorAs<ServerException>())
        return { std::nullopt, QStringLiteral("ServerException"), e->message(), e->code().value_or("") };
    result.type = QStringLiteral("other");
    return result;
}

void TestDiagnosticsUpload::uploadsTailsRedactedAndGzipped()
{
    // Exactly the cap: sent whole.
    m_dir->write("support/quorvalis_backend.log", padTo("supervisor-first-line\n" + plantedLines(), kCap));
    // One byte over: the first byte goes with the cut, then the rest of that line.
    QByteArray main = padTo("main-first-line is dropped\nmain-second-line\n" + plantedLines(), kCap + 1);
    m_dir->write(QDir(m_dir->path()).relativeFilePath(mainLog()), main);
    // A tail whose only newline is its last byte is sent as read, not emptied.
    QByteArray gsi = "{\"auth\": {\"token\": \"gsi-auth-0123456789\"}, \"pad\": \"" + QByteArray(kCap - 60, 'g');
    gsi += QByteArray(kCap + 1 - 1 - gsi.size(), 'g') + '\n';
    QCOMPARE(gsi.size(), kCap + 1);
    m_dir->write(QDir(m_dir->path()).relativeFilePath(gsiLog()), gsi);

    QStringList lines;
    const auto sink = logging::addSink([&lines](QtMsgType, const QString &line) { lines << line; });
    SettingsRemoteDatasourceImpl datasource(deps(m_backend->baseUrl().resolved(QUrl("/diagnostics/upload"))));
    const Outcome outcome = run(datasource);
    logging::removeSink(sink);
    QVERIFY2(outcome.response,
        qPrintable(outcome.type + u' ' + (m_reports.isEmpty() ? QString() : m_reports.first().error)));
    QCOMPARE(outcome.response->ticketId, QStringLiteral("T-1"));
    QCOMPARE(outcome.response->filesReceived, (QStringList { "quorvalis_backend_log", "main_log", "gsi_all_data" }));

    QCOMPARE(m_role->uploads().size(), 1);
    const DiagnosticsRole::Upload &upload = m_role->uploads().first();
    QCOMPARE(upload.apiKey, kApiToken.toUtf8());
    QStringList order;
    for (const auto &part : upload.parts)
        order << part.name + u'|' + part.fileName;
    QCOMPARE(order,
        (QStringList { "metadata|", "quorvalis_backend_log|quorvalis_backend_log.gz", "main_log|main_log.gz",
            "gsi_all_data|gsi_all_data.gz" }));

    const Json metadata = parseJson(uploaded("T-1", "metadata.json")).value_or(Json());
    QCOMPARE(asString(jsonAt(metadata, "app_version")), QStringLiteral("2.4.1"));
    QCOMPARE(asString(jsonAt(metadata, "os")), ClientIdentity::detect().os);
#ifdef Q_OS_WIN
    QCOMPARE(asString(jsonAt(metadata, "os")), QStringLiteral("windows"));
#else
    QCOMPARE(asString(jsonAt(metadata, "os")), QStringLiteral("linux"));
#endif
    QVERIFY(asString(jsonAt(metadata, "client_timestamp")).value_or("").endsWith(u'Z'));

    const QByteArray supervisor = uploaded("T-1", "quorvalis_backend_log");
    QVERIFY(supervisor.startsWith("supervisor-first-line\n"));
    const QByteArray mainTail = uploaded("T-1", "main_log");
    QVERIFY(mainTail.startsWith("main-second-line\n"));
    const QByteArray gsiTail = uploaded("T-1", "gsi_all_data");
    QVERIFY(gsiTail.startsWith("\"auth\": {\"token\": \"[REDACTED]\"}"));
    QVERIFY(gsiTail.endsWith("g\n"));
    QCOMPARE(gsiTail.size(), kCap - 19 + 10); // the 19-character token became "[REDACTED]"

    for (const QByteArray &log : { supervisor, mainTail }) {
        QVERIFY(!log.contains(kApiToken.toUtf8()));
        QVERIFY(!log.contains(kIdToken.toUtf8()));
        QVERIFY(!log.contains("gsi-auth-0123456789"));
        QVERIFY(!log.contains("klmnopqrst"));
        QVERIFY(log.contains("Authorization: Bearer [REDACTED]"));
        QVERIFY(log.contains("short " + kShortSecret.toUtf8() + "\n"));
        QCOMPARE(log.count("[REDACTED]"), 5);
    }
    QVERIFY(lines.contains(QStringLiteral("[DiagnosticsUpload] main_log: tail-truncated %1B -> %2B (cap 5242880B)")
                               .arg(kCap + 1)
                               .arg(kCap - 26)));
    QVERIFY(lines.contains(QStringLiteral("[DiagnosticsUpload] gsi_all_data: tail-truncated %1B -> %2B (cap 5242880B)")
                               .arg(kCap + 1)
                               .arg(kCap)));
    const QString rule = QStringLiteral("[DiagnosticsUpload] ") + QString(38, QChar(0x2550));
    QCOMPARE(lines.count(rule), 2);
    bool headersMasked = false;
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(kApiToken), qPrintable(line));
        if (line.startsWith("[DiagnosticsUpload] Headers: "))
            headersMasked = line.contains("X-API-Key: [REDACTED]");
    }
    QVERIFY(headersMasked);
}

void TestDiagnosticsUpload::piecesRedactAsTheWholeText_data()
{
    QTest::addColumn<qsizetype>("pieceBytes");
    // A piece of one byte cuts at every line break the redaction allows.
    QTest::addRow("every line") << qsizetype(1);
    QTest::addRow("7 bytes") << qsizetype(7);
    QTest::addRow("64 bytes") << qsizetype(64);
    QTest::addRow("default") << kDiagnosticsRedactPieceBytes;
}

void TestDiagnosticsUpload::piecesRedactAsTheWholeText()
{
    QFETCH(qsizetype, pieceBytes);
    // Credentials whose value sits on the line after their name, a broken
    // UTF-8 sequence just before a line break, and text past one piece.
    QByteArray text = plantedLines() + "password:\n   hunter2-across-lines\n" + "Authorization: Bearer\r\n\r\n"
        + "tok-after-break\n" + "api_key = '\n'quoted-next-line\n" + "caf\xc3\xa9 \xe2\x82\n" + "trailing "
        + kIdToken.toUtf8();
    text = padTo(text, 600 * 1024, 'x') + plantedLines();
    const QStringList secrets { kApiToken, kIdToken };
    const QByteArray whole = SecretRedactor::redact(QString::fromUtf8(text), secrets).toUtf8();
    QVERIFY(!whole.contains("hunter2-across-lines"));
    QVERIFY(!whole.contains("tok-after-break"));

    const QByteArray pieces = gunzip(redactAndGzipLogBytes(text, secrets, pieceBytes));
    QCOMPARE(pieces.size(), whole.size());
    QVERIFY(pieces == whole);
}

void TestDiagnosticsUpload::withoutFilesOnlyMetadataGoes()
{
    SettingsRemoteDatasourceImpl datasource(deps(m_backend->baseUrl().resolved(QUrl("/diagnostics/upload"))));
    Outcome outcome = run(datasource);
    QVERIFY(outcome.response);
    QCOMPARE(m_role->uploads().last().parts.size(), 1);
    QCOMPARE(m_role->uploads().last().parts.first().name, QStringLiteral("metadata"));
    QVERIFY(outcome.response->filesReceived.isEmpty());

    // No coach installed: the supervisor log alone.
    m_dir->write("support/quorvalis_backend.log", "one line\n");
    outcome = run(datasource);
    QVERIFY(outcome.response);
    QCOMPARE(outcome.response->filesReceived, QStringList { "quorvalis_backend_log" });
    QCOMPARE(uploaded(outcome.response->ticketId, "quorvalis_backend_log"), QByteArray("one line\n"));
}

void TestDiagnosticsUpload::unreadableFileIsLeftOutAndLogged()
{
    // A folder where the supervisor log belongs exists but cannot be read as a file.
    QVERIFY(QDir().mkpath(supervisorLog()));
    m_dir->write(QDir(m_dir->path()).relativeFilePath(gsiLog()), "{\"clock\": 1}\n");
    QStringList lines;
    const auto sink = logging::addSink([&lines](QtMsgType, const QString &line) { lines << line; });
    SettingsRemoteDatasourceImpl datasource(deps(m_backend->baseUrl().resolved(QUrl("/diagnostics/upload"))));
    const Outcome outcome = run(datasource);
    logging::removeSink(sink);
    QVERIFY(outcome.response);
    QCOMPARE(outcome.response->filesReceived, QStringList { "gsi_all_data" });
    bool logged = false;
    for (const QString &line : lines)
        logged = logged || line.startsWith("[DiagnosticsUpload] Could not attach quorvalis_backend_log: ");
    QVERIFY(logged);
}

void TestDiagnosticsUpload::statuses_data()
{
    QTest::addColumn<QList<int>>("script");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("reportReason");

    const QString failed = SettingsRemoteDatasourceImpl::kFailedText;
    const qint64 noLimit = 64 * 1024 * 1024;
    QTest::addRow("503 then 200 uses the retry") << QList<int> { 503, 200 } << QByteArray() << noLimit << "ok"
                                                 << ""
                                                 << "" << 2 << "";
    QTest::addRow("503 twice") << QList<int> { 503, 503 } << QByteArray() << noLimit << "ServerException" << failed
                               << "503" << 2 << "SettingsRemoteDatasource.uploadDiagnostics:503-retry";
    QTest::addRow("401") << QList<int> { 401 } << QByteArray() << noLimit << "UnauthorizedException"
                         << "Unauthorized. Please re-authenticate and try again."
                         << "UNAUTHORIZED" << 1 << "";
    QTest::addRow("413 above the size limit") << QList<int> {} << QByteArray() << qint64(100) << "ServerException"
                                              << "Log files too large to upload."
                                              << "413" << 1 << "";
    QTest::addRow("429") << QList<int> { 429 } << QByteArray() << noLimit << "ServerException"
                         << "Upload limit reached (5/hour). Please try again later."
                         << "429" << 1 << "";
    QTest::addRow("500 reports a cleaned, cut body")
        << QList<int> { 500 }
        << QByteArray("upstream 123456789012 failed, api_key=qv_live_9f8e7d6c5b4a3210 ") + QByteArray(300, 'z')
        << noLimit << "ServerException" << failed << "500" << 1 << "SettingsRemoteDatasource.uploadDiagnostics:500";
    QTest::addRow("200 without received_at")
        << QList<int> { -200 } << QByteArray() << noLimit << "ServerException" << failed << "UNKNOWN" << 1
        << "SettingsRemoteDatasource.uploadDiagnostics";
    QTest::addRow("200 with a text in files_received")
        << QList<int> { 200 } << QByteArray(R"({"ticket_id":"T","received_at":"x","files_received":[1]})") << noLimit
        << "ServerException" << failed << "UNKNOWN" << 1 << "SettingsRemoteDatasource.uploadDiagnostics";
    QTest::addRow("200 with a list") << QList<int> { 200 } << QByteArray("[1,2]") << noLimit << "ServerException"
                                     << "Expected JSON object, got array"
                                     << "BAD_RESPONSE_SHAPE" << 1 << "";
    QTest::addRow("503 then a list") << QList<int> { 503, 200 } << QByteArray("[]") << noLimit << "ServerException"
                                     << "Expected JSON object on retry, got array"
                                     << "BAD_RESPONSE_SHAPE" << 2 << "";
    QTest::addRow("200 past the reply cap")
        << QList<int> { 200 } << QByteArray(SettingsRemoteDatasourceImpl::kMaxReplyBytes + 1, ' ') << noLimit
        << "ServerException" << failed << "UNKNOWN" << 1 << "SettingsRemoteDatasource.uploadDiagnostics";
    QTest::addRow("200 that is not JSON")
        << QList<int> { 200 } << QByteArray("<html>ok</html>") << noLimit << "ServerException" << failed << "UNKNOWN"
        << 1 << "SettingsRemoteDatasource.uploadDiagnostics";
    QTest::addRow("200 nested past the depth cap")
        << QList<int> { 200 } << QByteArray(100000, '[') << noLimit << "ServerException" << failed << "UNKNOWN" << 1
        << "SettingsRemoteDatasource.uploadDiagnostics";
}

void TestDiagnosticsUpload::statuses()
{
    QFETCH(QList<int>, script);
    QFETCH(QByteArray, body);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, type);
    QFETCH(QString, message);
    QFETCH(QString, code);
    QFETCH(int, requests);
    QFETCH(QString, reportReason);

    m_dir->write("support/quorvalis_backend.log", "a line\n");
    m_role->setMaxUploadBytes(maxBytes);
    for (qsizetype i = 0; i < script.size(); ++i) {
        DiagnosticsRole::Answer answer;
        answer.status = std::abs(script[i]);
        answer.omitReceivedAt = script[i] < 0;
        // The scripted body goes with the last answer.
        if (i == script.size() - 1)
            answer.body = body;
        m_role->script({ answer });
    }
    SettingsRemoteDatasourceImpl datasource(deps(m_backend->baseUrl().resolved(QUrl("/diagnostics/upload"))));
    const Outcome outcome = run(datasource);
    QCOMPARE(m_role->uploads().size(), requests);
    if (type == "ok") {
        QVERIFY(outcome.response);
        QVERIFY(outcome.response->filesReceived.contains("quorvalis_backend_log"));
        // The retry is built again: the same file, read and packed anew.
        QCOMPARE(m_role->uploads().last().parts.size(), 2);
        return;
    }
    QCOMPARE(outcome.type, type);
    QCOMPARE(outcome.message, message);
    QCOMPARE(outcome.code, code);
    QStringList reasons;
    for (const Report &report : m_reports)
        reasons << report.reason;
    QCOMPARE(reasons, reportReason.isEmpty() ? QStringList {} : QStringList { reportReason });
    if (code == "500") {
        const QString error = m_reports.first().error;
        const QString prefix = QStringLiteral("Diagnostics upload failed: 500 body=");
        QVERIFY(error.startsWith(prefix));
        QCOMPARE(error.size(), prefix.size() + 150);
        QVERIFY(error.contains("upstream <id> failed, api_key=[REDACTED] zzz"));
        QVERIFY(!error.contains(kApiToken));
    }
}

void TestDiagnosticsUpload::silentReplyFailsAfterThirtySeconds_data()
{
    QTest::addColumn<bool>("replyStarts");
    QTest::addRow("no reply start") << false;
    QTest::addRow("silent after the reply starts") << true;
}

void TestDiagnosticsUpload::silentReplyFailsAfterThirtySeconds()
{
    QFETCH(bool, replyStarts);
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    ScriptedResponse response
        = ScriptedResponse::json(200, R"({"ticket_id":"T","received_at":"x","files_received":[]})");
    if (replyStarts)
        response.stallAfterBytes = 5;
    else
        response.hang = true;
    server.setRoute("POST", "/diagnostics/upload", response);
    SettingsRemoteDatasourceImpl datasource(deps(server.url("/diagnostics/upload")));
    auto outcome = quorvalis::test::startTask(datasource.uploadDiagnostics(kApiToken));
    QVERIFY(server.waitForRequests(1));
    QTest::qWait(100);
    m_clock.advance(29s);
    QTest::qWait(100);
    QVERIFY(!outcome->done);
    m_clock.advance(2s);
    QTRY_VERIFY(outcome->done);
    const auto error = outcome->errorAs<ServerException>();
    QVERIFY(error);
    QCOMPARE(error->message(), SettingsRemoteDatasourceImpl::kFailedText);
    QCOMPARE(error->code(), std::optional<QString>("UNKNOWN"));
}

void TestDiagnosticsUpload::repositoryMapsFailures()
{
    const QUrl url = m_backend->baseUrl().resolved(QUrl("/diagnostics/upload"));
    auto make = [&](bool connected) {
        return SettingsRepositoryImpl(std::make_unique<SettingsRemoteDatasourceImpl>(deps(url)),
            NetworkInfo([connected]() -> QCoro::Task<bool> { co_return connected; }));
    };
    auto offline = make(false);
    auto result = quorvalis::test::runUntilDone(offline.uploadDiagnostics(kApiToken));
    QVERIFY(result->done && result->value->failure);
    QVERIFY(dynamic_cast<NetworkFailure *>(result->value->failure.get()));
    QCOMPARE(result->value->failure->message(), QStringLiteral("No internet connection"));
    QCOMPARE(m_role->uploads().size(), 0);

    auto online = make(true);
    m_role->script({ { 401 } });
    result = quorvalis::test::runUntilDone(online.uploadDiagnostics(kApiToken));
    QVERIFY(dynamic_cast<UnauthorizedFailure *>(result->value->failure.get()));
    QCOMPARE(result->value->failure->code(), std::optional<QString>("UNAUTHORIZED"));
    m_role->script({ { 429 } });
    result = quorvalis::test::runUntilDone(online.uploadDiagnostics(kApiToken));
    QVERIFY(dynamic_cast<ServerFailure *>(result->value->failure.get()));
    QCOMPARE(result->value->failure->code(), std::optional<QString>("429"));
    result = quorvalis::test::runUntilDone(online.uploadDiagnostics(kApiToken));
    QVERIFY(!result->value->failure);
    QCOMPARE(result->value->response->ticketId, QStringLiteral("T-1"));
}

void TestDiagnosticsUpload::stateCountsSuccessfulUploadsPerRollingHour()
{
    const QUrl url = m_backend->baseUrl().resolved(QUrl("/diagnostics/upload"));
    DiagnosticsUploadState state(
        [&] {
            return std::make_unique<SettingsRepositoryImpl>(std::make_unique<SettingsRemoteDatasourceImpl>(deps(url)),
                NetworkInfo([]() -> QCoro::Task<bool> { co_return true; }));
        },
        m_clock);
    // Before the first updateAuth there is nothing to send with.
    quorvalis::test::runUntilDone(state.uploadDiagnostics());
    QCOMPARE(m_role->uploads().size(), 0);
    state.updateAuth(kApiToken);

    auto upload = [&] {
        auto outcome = quorvalis::test::startTask(state.uploadDiagnostics());
        QVERIFY(state.isUploading());
        QTRY_VERIFY(outcome->done);
        QVERIFY(!state.isUploading());
    };
    // A failure does not count and keeps its message.
    m_role->script({ { 429 } });
    upload();
    QCOMPARE(state.uploadError(), std::optional<QString>("Upload limit reached (5/hour). Please try again later."));
    QCOMPARE(state.lastTicketId(), std::nullopt);
    for (int i = 0; i < 4; ++i) {
        upload();
        m_clock.advance(10min);
    }
    QCOMPARE(state.uploadError(), std::nullopt);
    QCOMPARE(state.lastTicketId(), std::optional<QString>("T-4"));
    QVERIFY(!state.isRateLimited());
    upload();
    QVERIFY(state.isRateLimited());
    // The first success is 40 minutes old; one minute short of an hour it still counts.
    m_clock.advance(19min);
    QVERIFY(state.isRateLimited());
    m_clock.advance(1min);
    QVERIFY(!state.isRateLimited());
}

QTEST_GUILESS_MAIN(TestDiagnosticsUpload)
#include "tst_diagnostics_upload.moc"
