// The installer download and the signed manifest against the fake release
// host over loopback TLS, trusted only through the release host's CA setting.

#include "core/services/app_update/app_manifest_fetcher.h"
#include "core/services/app_update/binary_downloader.h"
#include "core/services/app_update/release_host_network.h"
#include "support/fake_backend/app_release_role.h"
#include "support/fake_backend/fake_backend.h"
#include "support/loopback_http_server.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

namespace {

// The length is a multiple of 4, so makeInstaller can fill the buffer as 76800 whole 32-bit words
// and leave no byte uninitialized.
constexpr qint64 kSize = 300 * 1024;
// Shared by the role that signs the manifest and the fetchers that check it; both must hold the
// same key for a fetch to verify.
const QByteArray kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const QString kCaFile = QStringLiteral(QUORVALIS_TLS_DIR "/test_ca.pem");

// The fixed seed gives the same bytes on each call, so the hash and the ETag derived from them are
// the same for each Host built.
QByteArray makeInstaller()
{
    QByteArray bytes(kSize, Qt::Uninitialized);
    QRandomGenerator generator(11);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), kSize / 4);
    return bytes;
}

// One release host per test, or per data row, so its request log starts empty; Clients built on
// the same Host add to one log. Member order matters: sha is computed from installer and etag from
// sha, so they must stay declared in that order.
struct Host
{
    FakeBackend backend { FakeBackend::defaultFixturesDir() };
    // Not owned: the backend holds the role, and this pointer is valid only as long as the backend
    // keeps it.
    AppReleaseRole *role = nullptr;
    QByteArray installer = makeInstaller();
    QByteArray sha = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
    // A quoted strong ETag from the first 16 hex digits of the hash. It has to equal what the role
    // serves, or the plain resume in resumes() would be refused as a changed artifact.
    QByteArray etag = '"' + sha.left(16) + '"';

    Host()
    {
        auto release = std::make_unique<AppReleaseRole>(kKey);
        // Taken before the unique_ptr is moved into the backend, because release is null
        // afterwards.
        role = release.get();
        role->setRelease(QStringLiteral("2.4.1"));
        role->setArtifact(QStringLiteral("linux"), QStringLiteral("Setup Full.deb"), installer);
        backend.addRole(std::move(release));
        QVERIFY(backend.useTls(QStringLiteral(QUORVALIS_TLS_DIR "/release_host.pem"),
            QStringLiteral(QUORVALIS_TLS_DIR "/release_host.key")));
        QVERIFY(backend.listen() != 0);
    }
    QUrl manifestUrl() const { return backend.baseUrl().resolved(QUrl("/app/manifest.json")); }
    int artifactRequestCount() const { return int(role->artifactRequests().size()); }
};

// The downloading side, with a temporary folder of its own, so a second Client on the same Host
// shares no files with the first. The paths are worked out from artifact and version at each call,
// so changing either in a test also changes where the files are expected.
struct Client
{
    TempDir temp;
    // Built from temp, which must therefore be declared first. The nested folder does not exist at
    // the start, so a download without an earlier put() also covers creating it.
    QString folder = temp.filePath(QStringLiteral("cache/quorvalis/quorvalis-update"));
    ReleaseHostNetwork network { kCaFile };
    AppPlatformArtifact artifact;
    AppVersion version { 2, 4, 1 };
    QList<QPair<qint64, qint64>> progress;
    int verifyCalls = 0;
    // Roomy enough for a normal loopback transfer; hostilePeers shortens the last three so that
    // its timeouts come quickly.
    BinaryDownloadLimits limits { 20s, 5s, 5s, 1s };

    explicit Client(const Host &host)
    {
        // The encoded space makes the URL match the "Setup Full.deb" given to the role; in the
        // local file name it becomes an underscore.
        artifact.url = host.backend.baseUrl().resolved(QUrl("/app/artifacts/Setup%20Full.deb"));
        artifact.sha256 = QString::fromLatin1(host.sha);
        artifact.size = kSize;
    }
    QString finalPath() const { return QDir(folder).filePath(artifactFileName(version, artifact)); }
    QString partPath() const { return finalPath() + ".part"; }
    // The ETag file sits beside the partial and takes its name from it, ending in
    // "Setup_Full.deb.part.etag".
    QString etagPath() const { return partPath() + ".etag"; }
    // Plants a file as an earlier run could have left it, creating the folder if needed. The file
    // is closed when the function returns, so the bytes are on disk before a download looks at
    // them.
    void put(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(folder);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Each call uses a new BinaryDownloader, so only the files on disk carry over from one call to
    // the next. The callbacks write to this Client and the downloader is a local, which works
    // because waitFor blocks until the result is there. progress and verifyCalls add up over
    // calls.
    DownloadResult download()
    {
        BinaryDownloader downloader(network, Clock::system(), limits);
        return test::waitFor(downloader.download(
            artifact, folder,
            [this](qint64 received, qint64 total) {
                progress.append({ received, total });
            },
            [this] { ++verifyCalls; }, version));
    }
};

// Gives back empty bytes when the file cannot be opened, so comparing with the installer fails in
// the test rather than needing a separate check.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestBinaryDownloader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileNames()
    {
        AppPlatformArtifact artifact;
        // Twelve distinct digits padded with 52 zeros to the 64 of a SHA-256; only those first
        // twelve appear in the file name.
        artifact.sha256 = QStringLiteral("ab12cd34ef56") + QString(52, u'0');
        artifact.url = QUrl(QStringLiteral("https://h.test/a/Setup%20Full.exe"));
        QCOMPARE(artifactFileName({ 2, 4, 1 }, artifact), "quorvalis-2.4.1-ab12cd34ef56-Setup_Full.exe");
        // A path without a last segment leaves no name to use, so the fixed word "artifact" stands
        // in.
        artifact.url = QUrl(QStringLiteral("https://h.test/"));
        QCOMPARE(artifactFileName({ 1, 0, 0 }, artifact), "quorvalis-1.0.0-ab12cd34ef56-artifact");
        // Traversal and separators in the served name never leave the folder.
        artifact.url = QUrl(QStringLiteral("https://h.test/x/..%2F..%2Fevil%5C%C3%A9.exe"));
        // The encoded slashes and backslash turn into separators once decoded. The exact cleaned
        // name is left open; only the absence of separators and the fixed prefix are required.
        const QString name = artifactFileName({ 1, 0, 0 }, artifact);
        QVERIFY2(!name.contains(u'/') && !name.contains(u'\\'), qPrintable(name));
        QVERIFY(name.startsWith("quorvalis-1.0.0-ab12cd34ef56-"));
    }

    void signedManifestOverTlsThenDownload()
    {
        Host host;
        Client client(host);
        // The fetcher uses the Client's own network, so one CA setting covers both the manifest
        // and the later download.
        AppManifestFetcher fetcher(AppManifestFetcher::plainGet(client.network), Clock::system(), kKey);
        const AppManifestFetchResult fetched = test::waitFor(fetcher.fetch(host.manifestUrl()));
        QVERIFY2(fetched.manifest, qPrintable(fetched.detail.value_or("")));
        QCOMPARE(*fetched.verdict, ManifestSignatureVerdict::verified);
        // Without an argument this must find the "linux" artifact, the only one Host publishes, so
        // the test depends on running on that platform. Asking for "windows" must find nothing.
        const auto artifact = fetched.manifest->artifactFor();
        QVERIFY(artifact);
        QVERIFY(!fetched.manifest->artifactFor(QStringLiteral("windows")));

        // Replaces the hand-made artifact, so the URL, hash and size now come from the signed
        // manifest. finalPath() follows the new values too.
        client.artifact = *artifact;
        const DownloadResult result = client.download();
        QVERIFY2(result.file, qPrintable(result.message.value_or("")));
        QCOMPARE(*result.file, client.finalPath());
        QVERIFY(result.file->endsWith("-Setup_Full.deb"));
        QCOMPARE(readAll(*result.file), host.installer);
        QVERIFY(!QFileInfo::exists(client.partPath()) && !QFileInfo::exists(client.etagPath()));
        QCOMPARE(client.progress.last(), qMakePair(kSize, kSize));
        // Strictly growing counts: a repeated report of the same number of bytes would fail here
        // as well.
        for (qsizetype i = 1; i < client.progress.size(); ++i)
            QVERIFY(client.progress[i].first > client.progress[i - 1].first);
        QCOMPARE(client.verifyCalls, 1);
        // In Qt's permission flags the mask 0x0077 covers read, write and execute for group and
        // others, so the created folder must be open to its owner alone.
        QCOMPARE(QFileInfo(client.folder).permissions() & 0x0077, QFileDevice::Permissions());
        // A log entry is the Range header, a bar, then the If-Range header. A fresh download sends
        // neither, which leaves just the bar.
        QCOMPARE(host.role->artifactRequests(), QStringList { "|" });

        // A manifest signed with another key is refused before it is read.
        host.role->setSigningKeyOverride(QByteArray(64, 'f'));
        const auto forged = test::waitFor(fetcher.fetch(host.manifestUrl()));
        QCOMPARE(*forged.error, AppManifestFetchError::signature);
        QCOMPARE(*forged.detail, "signatureMismatch");
    }

    // Changes the release through the host's HTTP control route instead of the role pointer, then
    // reads the result back from the signed manifest.
    void releaseChangedFromOutside()
    {
        Host host;
        Client client(host);
        const QString file = client.temp.write("next.deb", "next release");
        QNetworkRequest control(host.backend.baseUrl().resolved(QUrl("/control/app-release")));
        control.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Sent through the Client's network because that one is given the test CA; the control
        // route is on the same TLS host.
        QNetworkReply *reply = client.network.post(control,
            QJsonDocument(QJsonObject { { "version", "3.0.0" }, { "min_supported_version", "2.9.0" },
                              { "artifact_path", file }, { "file_name", "next.deb" } })
                .toJson());
        // Keeps the event loop turning while it waits; the reply could not finish without it.
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        reply->deleteLater();

        AppManifestFetcher fetcher(AppManifestFetcher::plainGet(client.network), Clock::system(), kKey);
        const auto fetched = test::waitFor(fetcher.fetch(host.manifestUrl()));
        QCOMPARE(fetched.manifest->version.toString(), "3.0.0");
        QCOMPARE(fetched.manifest->minSupportedVersion->toString(), "2.9.0");
        // The posted JSON carries a path but no hash, so a match shows that the host read the file
        // and hashed its contents.
        QCOMPARE(fetched.manifest->artifactFor()->sha256,
            QString::fromLatin1(QCryptographicHash::hash("next release", QCryptographicHash::Sha256).toHex()));
    }

    void untrustedHostIsRefused()
    {
        Host host;
        Client client(host);
        ReleaseHostNetwork systemTrustOnly { QString() };
        AppManifestFetcher fetcher(AppManifestFetcher::plainGet(systemTrustOnly), Clock::system(), kKey);
        const auto fetched = test::waitFor(fetcher.fetch(host.manifestUrl()));
        QCOMPARE(*fetched.error, AppManifestFetchError::network);
        // Built by hand because Client::download() would use the network that is given the test
        // CA.
        BinaryDownloader downloader(systemTrustOnly, Clock::system(), { 20s, 5s, 5s, 1s });
        const DownloadResult result
            = test::waitFor(downloader.download(client.artifact, client.folder, {}, {}, client.version));
        QCOMPARE(*result.failure, DownloadFailure::network);
        // The connection has to fail before a request reaches the role, so not even the artifact's
        // path is sent.
        QCOMPARE(host.artifactRequestCount(), 0);
    }

    // All blocks share one Host, so the request counts run on from block to block, while each
    // block's Client starts with an empty folder.
    void reuseAndLocalFinish()
    {
        Host host;
        {
            // A verified final file is given back without a request.
            Client client(host);
            client.put(client.finalPath(), host.installer);
            QCOMPARE(*client.download().file, client.finalPath());
            // The verify callback runs for a reused file too, since its hash is checked before it
            // is returned.
            QCOMPARE(client.verifyCalls, 1);
            QCOMPARE(host.artifactRequestCount(), 0);
        }
        {
            // Right length, wrong bytes: deleted and fetched again.
            Client client(host);
            // The same length as the installer, so a size check alone would accept it; only the
            // hash tells them apart.
            client.put(client.finalPath(), QByteArray(kSize, 'x'));
            const DownloadResult result = client.download();
            QCOMPARE(readAll(*result.file), host.installer);
            QCOMPARE(host.artifactRequestCount(), 1);
        }
        {
            // A complete partial is hashed and renamed without a request.
            Client client(host);
            client.put(client.partPath(), host.installer);
            QCOMPARE(readAll(*client.download().file), host.installer);
            // Still the one request from the block before, so this download added none.
            QCOMPARE(host.artifactRequestCount(), 1);
        }
        {
            // A partial longer than the artifact starts over from byte 0.
            Client client(host);
            // Four bytes too long. The partial must be discarded and not resumed, which the bare
            // "|" without a range shows.
            client.put(client.partPath(), host.installer + "tail");
            QCOMPARE(readAll(*client.download().file), host.installer);
            QCOMPARE(host.role->artifactRequests().last(), "|");
        }
    }

    void resumes()
    {
        Host host;
        Client client(host);
        client.put(client.partPath(), host.installer.left(1000));
        // The newline must be trimmed when the file is read back, as the request below carries the
        // ETag without it.
        client.put(client.etagPath(), host.etag + "\n");
        client.progress.clear();
        const DownloadResult result = client.download();
        QCOMPARE(readAll(*result.file), host.installer);
        QCOMPARE(host.role->artifactRequests(), QStringList { "bytes=1000-|" + host.etag });
        // Progress counts the 1000 bytes already on disk, so the first report is above 1000, and
        // the total is the full 307200 rather than the 306200 still to come.
        QVERIFY(client.progress.first().first > 1000);
        QCOMPARE(client.progress.first().second, kSize);

        // A stored ETag and a 206 without one: accepted.
        Client noEtag(host);
        noEtag.put(noEtag.partPath(), host.installer.left(5000));
        noEtag.put(noEtag.etagPath(), host.etag);
        // The role now leaves out the ETag, so there is nothing to compare with the stored one;
        // the finished file must still match the installer.
        host.role->setMisbehaviour(AppReleaseRole::Misbehaviour::noEtag);
        QCOMPARE(readAll(*noEtag.download().file), host.installer);
    }

    // Misbehaviours travel as int and are cast back in the test. The "*" in the request column
    // stands for the host's ETag, which is not known here because the Host is only built when the
    // row runs.
    void refusedContinuations_data()
    {
        QTest::addColumn<int>("misbehaviour");
        QTest::addColumn<QByteArray>("storedEtag"); // empty: the host's own
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("request");
        QTest::addRow("range from zero") << int(AppReleaseRole::Misbehaviour::rangeFromZero) << QByteArray()
                                         << "content-range does not match the resume offset"
                                         << "bytes=1000-|*";
        QTest::addRow("changed etag") << int(AppReleaseRole::Misbehaviour::changedEtag) << QByteArray()
                                      << "artifact changed (ETag) since the partial was started"
                                      << "bytes=1000-|*";
        // A weak ETag is not sent as If-Range, yet it is still compared.
        QTest::addRow("weak stored etag") << int(AppReleaseRole::Misbehaviour::weakEtag) << QByteArray("W/\"older\"")
                                          << "artifact changed (ETag) since the partial was started"
                                          << "bytes=1000-|";
    }
    void refusedContinuations()
    {
        QFETCH(int, misbehaviour);
        QFETCH(QByteArray, storedEtag);
        QFETCH(QString, message);
        QFETCH(QString, request);
        Host host;
        Client client(host);
        client.put(client.partPath(), host.installer.left(1000));
        client.put(client.etagPath(), storedEtag.isEmpty() ? host.etag : storedEtag);
        host.role->setMisbehaviour(AppReleaseRole::Misbehaviour(misbehaviour));
        const DownloadResult result = client.download();
        QCOMPARE(*result.failure, DownloadFailure::network);
        QCOMPARE(*result.message, message);
        // Both files must go: a partial that no longer fits the artifact would otherwise be picked
        // up again by the next attempt.
        QVERIFY(!QFileInfo::exists(client.partPath()) && !QFileInfo::exists(client.etagPath()));
        request.replace("*", QString::fromLatin1(host.etag));
        // Exactly one entry: the refusal ends this download with a failure, and no second request
        // from byte 0 follows within the same call.
        QCOMPARE(host.role->artifactRequests(), QStringList { request });
    }

    void failures_data()
    {
        QTest::addColumn<int>("misbehaviour");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("partialKept");
        // A server error says nothing against the bytes already on disk, so the partial is kept
        // for a later resume.
        QTest::addRow("500") << int(AppReleaseRole::Misbehaviour::status500) << int(DownloadFailure::network)
                             << "HTTP 500" << true;
        // Here the partial itself is what the server cannot continue, so keeping it would lead to
        // the same answer next time.
        QTest::addRow("416") << int(AppReleaseRole::Misbehaviour::status416) << int(DownloadFailure::network)
                             << "HTTP 416 (partial larger than the artifact)" << false;
        // The guard trips on the first byte past 307200, and the partial is dropped because its
        // content cannot be the artifact.
        QTest::addRow("one byte more") << int(AppReleaseRole::Misbehaviour::oneByteMore)
                                       << int(DownloadFailure::sizeMismatch)
                                       << QStringLiteral("received more than %1 bytes").arg(kSize) << false;
    }
    void failures()
    {
        QFETCH(int, misbehaviour);
        QFETCH(int, failure);
        QFETCH(QString, message);
        QFETCH(bool, partialKept);
        Host host;
        Client client(host);
        // Planted without an ETag file, so these rows also cover a partial whose origin is not
        // recorded.
        client.put(client.partPath(), host.installer.left(1000));
        host.role->setMisbehaviour(AppReleaseRole::Misbehaviour(misbehaviour));
        const DownloadResult result = client.download();
        QVERIFY(!result.file);
        QCOMPARE(int(*result.failure), failure);
        QCOMPARE(*result.message, message);
        QCOMPARE(QFileInfo::exists(client.partPath()), partialKept);
        QVERIFY(!QFileInfo::exists(client.finalPath()));
    }

    void wrongHashAndLength()
    {
        Host host;
        Client client(host);
        // The size stays right, so the transfer completes and only the final hash check can fail.
        // The expected file names now begin with twelve zeros from this hash.
        client.artifact.sha256 = QString(64, u'0');
        DownloadResult result = client.download();
        QCOMPARE(*result.failure, DownloadFailure::shaMismatch);
        // The message gives the computed hash first and the expected one second.
        QCOMPARE(
            *result.message, QStringLiteral("sha256 %1 != %2").arg(QString::fromLatin1(host.sha), QString(64, u'0')));
        QVERIFY(!QFileInfo::exists(client.partPath()) && !QFileInfo::exists(client.finalPath()));

        // Without a size the byte guard is off; the hash still decides.
        Client unsized(host);
        unsized.artifact.size = 0;
        result = unsized.download();
        QVERIFY(result.file);
        // With artifact.size at 0 the reported total cannot come from the artifact, yet the last
        // report must still show the real 307200 of 307200.
        QCOMPARE(unsized.progress.last(), qMakePair(kSize, kSize));
        QCOMPARE(downloadFailureName(DownloadFailure::sizeMismatch), "sizeMismatch");
    }

    void pruning()
    {
        Host host;
        Client client(host);
        // Shaped like a name from artifactFileName() with another version and hash, which is what
        // marks it as an older download. "notes.txt" lacks that shape and must survive.
        const QString old = QDir(client.folder).filePath("quorvalis-1.0.0-aaaaaaaaaaaa-Setup.exe");
        client.put(old, "old");
        client.put(old + ".part", "old");
        client.put(QDir(client.folder).filePath("notes.txt"), "keep");
        QVERIFY(client.download().file);
        QVERIFY(!QFileInfo::exists(old) && !QFileInfo::exists(old + ".part"));
        QVERIFY(QFileInfo::exists(QDir(client.folder).filePath("notes.txt")));
    }

    // Peers that stall, hang, cut off, never stop or frame the body two ways.
    // A cut-off body is reported by the network stack or caught by its short
    // length, whichever comes first; either way the partial stays.
    void hostilePeers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("partialLeft"); // -1: none
        // The 64 KiB that arrived before the stall stay on disk for a resume.
        QTest::addRow("stall") << 0 << int(DownloadFailure::network) << "download timed out: download stalled"
                               << qint64(64 * 1024);
        QTest::addRow("no headers") << 1 << int(DownloadFailure::network) << "no response headers within" << qint64(-1);
        QTest::addRow("cut off") << 2 << int(DownloadFailure::network) << "" << qint64(64 * 1024);
        QTest::addRow("endless") << 3 << int(DownloadFailure::sizeMismatch)
                                 << QStringLiteral("received more than %1 bytes").arg(kSize) << qint64(-1);
        QTest::addRow("two lengths") << 4 << int(DownloadFailure::network) << "" << qint64(-1);
    }
    void hostilePeers()
    {
        QFETCH(int, kind);
        QFETCH(int, failure);
        QFETCH(QString, message);
        QFETCH(qint64, partialLeft);
        // The Host supplies the installer bytes, hash and size the Client expects; the request
        // itself goes to the peer.
        Host host;
        test::LoopbackHttpServer peer;
        peer.listen();
        const QByteArray installer = host.installer;
        // Captures by value, so the handler does not depend on the test's locals when the server
        // calls it during the download.
        peer.setRoute("GET", "/Setup.deb", [kind, installer](const test::RecordedRequest &) {
            test::ScriptedResponse response;
            // 307200 bytes in steps of 16384 make 18 full chunks and a last one of 12288, as mid()
            // stops at the end of the data.
            for (qint64 i = 0; i < installer.size(); i += 16 * 1024)
                response.chunks << installer.mid(i, 16 * 1024);
            if (kind == 0)
                response.stallAfterBytes = 64 * 1024;
            else if (kind == 1)
                response.hang = true;
            else if (kind == 2)
                response.closeAfterBytes = 64 * 1024;
            else if (kind == 3) {
                // Without a Content-Length the client cannot see the excess in advance, so the
                // stream has to be stopped by counting bytes against artifact.size.
                response.endlessChunk = QByteArray(16 * 1024, 'e');
                response.sendContentLength = false;
            } else {
                // Two lengths that contradict each other, 307200 and 10. The response must be
                // refused as a whole, with no partial left behind.
                response.withHeader("Content-Length", QByteArray::number(installer.size()));
                response.withHeader("Content-Length", "10");
            }
            return response;
        });
        Client client(host);
        client.artifact.url = peer.url("/Setup.deb");
        // Short limits let the stalled and silent peers time out in a fraction of a second.
        client.limits = { 20s, 300ms, 500ms, 200ms };
        const DownloadResult result = client.download();
        QVERIFY(!result.file);
        QCOMPARE(int(*result.failure), failure);
        QVERIFY2(result.message->startsWith(message), qPrintable(*result.message));
        // -1 stands for no partial at all, which keeps a missing file distinct from an empty one.
        QCOMPARE(QFileInfo::exists(client.partPath()) ? QFileInfo(client.partPath()).size() : -1, partialLeft);
        QVERIFY(!QFileInfo::exists(client.finalPath()));
    }

    void folderMustBeOurs()
    {
        Host host;
        Client client(host);
        // Another account's planted folder is reached through a link here.
        TempDir elsewhere;
        // Creates only the parent, since the last path component must be free for the link.
        QDir().mkpath(QFileInfo(client.folder).absolutePath());
        QVERIFY(QFile::link(elsewhere.path(), client.folder));
        const DownloadResult result = client.download();
        // The folder is checked before the network is used: the failure is io, no request is
        // logged, and nothing is written through the link into its target.
        QCOMPARE(*result.failure, DownloadFailure::io);
        QCOMPARE(host.artifactRequestCount(), 0);
        QVERIFY(QDir(elsewhere.path()).isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which gives the network code its event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestBinaryDownloader)
#include "tst_binary_downloader.moc"
