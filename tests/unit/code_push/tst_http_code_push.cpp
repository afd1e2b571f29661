// The code-push platform against the fake service: what gets staged, what a
// fresh start boots into the QML engine, and what is deleted or dropped.

#include "core/services/app_update/code_push/http_code_push_platform.h"
#include "core/utils/clock.h"
#include "presentation/code_push_qml.h"
#include "support/counting_network.h"
#include "support/fake_backend/code_push_role.h"
#include "support/fake_backend/control_post.h"
#include "support/fake_backend/fake_backend.h"
#include "support/log_capture.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QResource>
#include <QTest>

#include <sys/stat.h>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;

// Registers the enums as metatypes so they can be columns of a data table and be read back with
// QFETCH.
Q_DECLARE_METATYPE(CodePushRole::Misbehaviour)
Q_DECLARE_METATYPE(CodePushFailure)
Q_DECLARE_METATYPE(CodePushCheck)

namespace {

// The fake service and each platform here get the same key, so an index signed by the one verifies
// in the other unless a test spoils it.
const QByteArray kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// The plus sign is deliberate test matter: it has to survive as a path segment, encoded as %2B in
// the URLs that addresses() checks.
const QString kVersion = QStringLiteral("1.4.2+37");
const QString kTrack = QStringLiteral("stable");
// The app and the pack both carry this component. Its "origin" property tells which copy an engine
// loaded: "built-in" or "patch".
const QUrl kProbe(QStringLiteral("qrc:/qt/qml/Quorvalis/Ui/probe/Probe.qml"));

// Returns the whole pack, or an empty array when it can't be opened. initTestCase() checks for the
// empty case once, so the tests can publish the result without looking.
QByteArray probePack()
{
    QFile file(QStringLiteral(QUORVALIS_PROBE_PACK));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The "origin" of the probe component as `engine` loads it.
QString loadedOrigin(QQmlEngine &engine)
{
    // A component from a qrc URL loads synchronously, so create() can follow at once. If it yields
    // no object, the error text is returned instead, and the failed comparison then shows why.
    QQmlComponent component(&engine, kProbe);
    std::unique_ptr<QObject> object(component.create());
    return object ? object->property("origin").toString() : component.errorString();
}

CodePushCheck check(HttpCodePushPlatform &platform)
{
    // Runs the event loop until the task ends or 10 s pass. A task that ran out of time or ended
    // without a value reads as unavailable, so callers compare one plain enum.
    const auto outcome = runUntilDone(platform.checkForUpdates(kTrack), 10s);
    return outcome->done && outcome->value ? *outcome->value : CodePushCheck::unavailable;
}

// The reason update() failed with, or none when it staged.
std::optional<CodePushFailure> update(HttpCodePushPlatform &platform)
{
    // Allows twice the time of check(), since an update fetches the pack as well as the index.
    // Running out of time reads as network, so an update that hangs can't pass for one that
    // staged.
    const auto outcome = runUntilDone(platform.update(kTrack), 20s);
    if (!outcome->done)
        return CodePushFailure::network;
    // Refusals arrive as a thrown CodePushUpdateError; its reason is what the tests compare.
    if (const auto error = outcome->errorAs<CodePushUpdateError>())
        return error->reason();
    return std::nullopt;
}

// Builds the JSON for the control route. An empty argument leaves its field out instead of sending
// an empty string: controlBody(3, {}, {}) gives {"app_version":"1.4.2+37","patch_number":3}, which
// lets controlRoute() test a request without a pack.
QByteArray controlBody(int patch, const QByteArray &misbehaviour, const QByteArray &packPath)
{
    QJsonObject body { { QStringLiteral("app_version"), kVersion }, { QStringLiteral("patch_number"), patch } };
    if (!misbehaviour.isEmpty())
        body.insert(QStringLiteral("misbehaviour"), QString::fromLatin1(misbehaviour));
    if (!packPath.isEmpty())
        body.insert(QStringLiteral("pack_path"), QString::fromLocal8Bit(packPath));
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The fake service of one test. The backend owns the role; `role` is a plain pointer into it,
// valid as long as this object lives, through which tests publish patches and read the pack
// requests.
struct Service
{
    FakeBackend backend { FakeBackend::defaultFixturesDir() };
    CodePushRole *role = nullptr;
    Service()
    {
        auto codePush = std::make_unique<CodePushRole>(kKey);
        // Taken before the move below, which leaves codePush null.
        role = codePush.get();
        backend.addRole(std::move(codePush));
        backend.listen();
    }
};

// One installation of the app. Folder and network stay while platforms come and go, so destroying
// one platform and calling start() again plays an app restart. It holds the Service by reference,
// so each test declares the Service first and thereby destroys it last.
struct Device
{
    explicit Device(Service &s) : service(s) { }
    Service &service;
    TempDir temp;
    QNetworkAccessManager network;

    QString folder() const { return temp.filePath(QStringLiteral("code_push")); }
    // One app start's platform over the same folder.
    std::unique_ptr<HttpCodePushPlatform> start(const QString &version = kVersion)
    {
        // Passing another version plays an app update over the same folder, as the "app updated
        // since" row does.
        return std::make_unique<HttpCodePushPlatform>(
            HttpCodePushSettings { service.backend.baseUrl(), kKey, folder(), version }, network, Clock::system());
    }
    // A first start that stages patch `number` as published.
    void stage(int number)
    {
        // The platform made here ends with this method, so the caller's next start() is the second
        // app start. It ends without markBootStable(), which costs nothing because this run booted
        // no patch. QCOMPARE returns from this helper only: after a failure the calling test is
        // marked failed but runs on.
        service.role->publish(kTrack, kVersion, number, probePack());
        auto run = start();
        run->boot();
        QCOMPARE(update(*run), std::nullopt);
    }
    // "staged" holds a pack that waits for the next start, "current" the one a boot has accepted.
    // Tests look at the disk itself, not only at what the platform reports.
    bool hasStaged() const { return QFileInfo::exists(folder() + QStringLiteral("/staged")); }
    bool hasCurrent() const { return QFileInfo::exists(folder() + QStringLiteral("/current")); }
};

} // namespace

class TestHttpCodePush : public QObject
{
    Q_OBJECT

private slots:
    // When this fails, Qt Test skips the remaining test functions, so none of them publishes an
    // empty pack.
    void initTestCase() { QVERIFY(!probePack().isEmpty()); }

    // Follows patch 3 through three starts: staged in the first, booted and marked stable in the
    // second, booted again in the third.
    void stagedThenBootedAtTheNextStart()
    {
        Service service;
        Device device(service);
        service.role->publish(kTrack, kVersion, 3, probePack());
        {
            auto run1 = device.start();
            QVERIFY(!run1->boot().patchNumber);
            QCOMPARE(check(*run1), CodePushCheck::outdated);
            QCOMPARE(update(*run1), std::nullopt);
            // A staged patch is the next one, not the current one: the running app stays on its
            // built-in files until a restart.
            QCOMPARE(run1->readNextPatch(), std::optional(3));
            QCOMPARE(run1->readCurrentPatch(), std::nullopt);
            // The service still offers patch 3, but it is already staged, so the answer changes
            // from outdated to restartRequired.
            QCOMPARE(check(*run1), CodePushCheck::restartRequired);
        }
        // Two checks and one update made a single pack request, so a check costs no download. The
        // request path is shown decoded, with a bare plus sign.
        QCOMPARE(service.role->packRequests(), QStringList { QStringLiteral("stable/1.4.2+37/patch-3.rcc") });
        {
            // run1 has been destroyed by the end of its block, as a closed app would be, before
            // this start touches the folder.
            auto run2 = device.start();
            const HttpCodePushPlatform::Boot boot = run2->boot();
            QCOMPARE(boot.patchNumber, std::optional(3));
            QCOMPARE(run2->readCurrentPatch(), std::optional(3));
            QCOMPARE(run2->readNextPatch(), std::nullopt);
            // Booting alone redirects nothing: an engine without an overlay still loads the
            // built-in component, although the patch has booted. Only the engine given to the
            // overlay sees the patch.
            QQmlEngine plain;
            QCOMPARE(loadedOrigin(plain), QStringLiteral("built-in"));
            QQmlEngine patched;
            // Declared after its engine so that it is destroyed first and can still take its
            // interceptor off that engine.
            CodePushQmlOverlay overlay(patched, boot.resourceRoot);
            QCOMPARE(loadedOrigin(patched), QStringLiteral("patch"));
            QCOMPARE(check(*run2), CodePushCheck::upToDate);
            // Without this mark the next start would drop patch 3, as missedStableMarkDropped()
            // shows.
            run2->markBootStable();
        }
        // A stable boot keeps the pack for later starts.
        auto run3 = device.start();
        QCOMPARE(run3->boot().patchNumber, std::optional(3));
    }

    // A refused index or pack leaves nothing staged and nothing to boot.
    void refusedNeverStaged_data()
    {
        QTest::addColumn<CodePushRole::Misbehaviour>("misbehaviour");
        QTest::addColumn<CodePushCheck>("checked");
        QTest::addColumn<CodePushFailure>("failure");
        // The `checked` column shows where each fault surfaces. A bad signature or a wrong version
        // spoils the index, so the check already answers unavailable. A wrong hash or an overlong
        // pack shows only during the download, so the check still says outdated and update()
        // fails.
        QTest::newRow("bad signature") << CodePushRole::Misbehaviour::badSignature << CodePushCheck::unavailable
                                       << CodePushFailure::signature;
        QTest::newRow("wrong hash") << CodePushRole::Misbehaviour::wrongHash << CodePushCheck::outdated
                                    << CodePushFailure::hashMismatch;
        // The overlong download is reported as network, not as hashMismatch.
        QTest::newRow("pack longer than the index says")
            << CodePushRole::Misbehaviour::longPack << CodePushCheck::outdated << CodePushFailure::network;
        QTest::newRow("wrong version") << CodePushRole::Misbehaviour::wrongVersion << CodePushCheck::unavailable
                                       << CodePushFailure::versionMismatch;
    }
    void refusedNeverStaged()
    {
        QFETCH(CodePushRole::Misbehaviour, misbehaviour);
        QFETCH(CodePushCheck, checked);
        QFETCH(CodePushFailure, failure);
        Service service;
        Device device(service);
        // Publishes the same good pack as the other tests; only the misbehaviour of the row
        // differs.
        service.role->publish(kTrack, kVersion, 3, probePack(), misbehaviour);
        auto run1 = device.start();
        run1->boot();
        QCOMPARE(check(*run1), checked);
        QCOMPARE(update(*run1), std::optional(failure));
        QVERIFY(!device.hasStaged());
        QCOMPARE(run1->readNextPatch(), std::nullopt);
        // A fresh start over the same folder proves that the refused update left nothing behind
        // that could boot.
        auto run2 = device.start();
        QCOMPARE(run2->boot().patchNumber, std::nullopt);
    }

    // The pack of another app version, published under its own path, is not this one's.
    void otherVersionNotOffered()
    {
        Service service;
        Device device(service);
        // The platform asks under its own version's path, and nothing is published there. That
        // counts as upToDate for a check and noPatch for an update, not as a service failure.
        service.role->publish(kTrack, QStringLiteral("1.4.1+36"), 3, probePack());
        auto run1 = device.start();
        run1->boot();
        QCOMPARE(check(*run1), CodePushCheck::upToDate);
        QCOMPARE(update(*run1), std::optional(CodePushFailure::noPatch));
        QVERIFY(!device.hasStaged());
    }

    // What the next start checks again before it boots a staged pack.
    void tamperedStageDeletedAtBoot_data()
    {
        // `file` names what to damage inside the staged folder; an empty name leaves the files
        // alone, and only the booting version differs.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("replacement"); // empty: remove the file
        QTest::addColumn<QString>("bootVersion");
        // The flip keeps the length, so a size check alone would miss it. The next row changes the
        // length by one byte.
        QTest::newRow("pack byte flipped") << "pack.rcc" << QByteArray("flip") << kVersion;
        QTest::newRow("pack truncated") << "pack.rcc" << QByteArray("cut") << kVersion;
        // Turns patch number 3 into 9 at equal length, so the index stays valid JSON but no longer
        // fits its signature.
        QTest::newRow("index edited") << "index.json" << QByteArray("edit") << kVersion;
        QTest::newRow("signature removed") << "index.sig" << QByteArray() << kVersion;
        QTest::newRow("app updated since") << QString() << QByteArray() << QStringLiteral("1.4.3+38");
    }
    void tamperedStageDeletedAtBoot()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, bootVersion);
        Service service;
        Device device(service);
        device.stage(3);
        if (!file.isEmpty()) {
            QFile target(device.folder() + QStringLiteral("/staged/") + file);
            QVERIFY(target.open(QIODevice::ReadWrite));
            QByteArray bytes = target.readAll();
            // Toggles the lowest bit of the middle byte. XOR with 1 changes any value, so the
            // damage can't turn out to be a no-op.
            if (replacement == "flip")
                bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
            else if (replacement == "cut")
                bytes.chop(1);
            else if (replacement == "edit")
                bytes.replace("\"patch_number\":3", "\"patch_number\":9");
            // Closed here because a QFile that is still open can't be opened a second time in the
            // other mode.
            target.close();
            if (replacement.isEmpty()) {
                QVERIFY(QFile::remove(target.fileName()));
            } else {
                // Truncating matters for "cut": without it the old last byte would remain behind
                // the shorter content.
                QVERIFY(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
                // `target` goes out of scope just below, which flushes and closes it before the
                // next start reads the folder.
                target.write(bytes);
            }
        }
        auto run2 = device.start(bootVersion);
        QCOMPARE(run2->boot().patchNumber, std::nullopt);
        // The refused pack is deleted, not left to be checked again at each start, and it has not
        // become the current one either.
        QVERIFY(!device.hasStaged());
        QVERIFY(!device.hasCurrent());
        QQmlEngine engine;
        QCOMPARE(loadedOrigin(engine), QStringLiteral("built-in"));
    }

    // Any program of this user can write the folder: a planted FIFO is never
    // waited on and a link never followed; the pack is then refused as
    // tampered, or (a planted record of dropped patches) the pack boots.
    void plantedFilesNeitherFollowedNorWaitedOn_data()
    {
        // `booted` is the patch expected after the start: empty when the planted file makes the
        // pack refused, 3 when the pack is still good.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("plant");
        QTest::addColumn<std::optional<int>>("booted");
        QTest::newRow("index is a FIFO") << "staged/index.json"
                                         << "fifo" << std::optional<int>();
        QTest::newRow("signature is a FIFO") << "staged/index.sig"
                                             << "fifo" << std::optional<int>();
        // The link leads to identical bytes, which would pass the signature and hash checks. The
        // refusal therefore rests on the file being a link.
        QTest::newRow("pack is a link to a good copy") << "staged/pack.rcc"
                                                       << "link" << std::optional<int>();
        QTest::newRow("index is a link to a good copy") << "staged/index.json"
                                                        << "link" << std::optional<int>();
        // This record lies outside the staged pack, so failing to read it doesn't condemn the
        // pack: patch 3 boots.
        QTest::newRow("dropped-patch record is a FIFO") << "rejected.json"
                                                        << "fifo" << std::optional(3);
    }
    void plantedFilesNeitherFollowedNorWaitedOn()
    {
        QFETCH(QString, file);
        QFETCH(QString, plant);
        QFETCH(std::optional<int>, booted);
        Service service;
        Device device(service);
        device.stage(3);
        const QString target = device.folder() + u'/' + file;
        if (plant == QLatin1String("fifo")) {
            // The result isn't checked, as the record of dropped patches need not exist before one
            // is dropped.
            QFile::remove(target);
            // Opening a FIFO for reading normally blocks until a writer appears, and none ever
            // does here. A platform that opened it plainly would hang in boot() instead of failing
            // a comparison.
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        } else {
            const QString copy = device.temp.filePath(QStringLiteral("elsewhere"));
            // The copy sits outside the code-push folder. The original has to go before linking,
            // since QFile::link doesn't replace an existing file.
            QVERIFY(QFile::copy(target, copy));
            QVERIFY(QFile::remove(target));
            QVERIFY(QFile::link(copy, target));
        }
        auto run2 = device.start();
        QCOMPARE(run2->boot().patchNumber, booted);
        // The current folder exists exactly when a patch booted, so a refused pack has not been
        // moved there.
        QCOMPARE(device.hasCurrent(), booted.has_value());
    }

    // A boot that never reached the stable mark drops its pack for good; a
    // newer patch is taken again.
    void missedStableMarkDropped()
    {
        Service service;
        Device device(service);
        device.stage(3);
        {
            // The inner block ends this start without the stable mark, which leaves patch 3 as
            // current but unproven for run3 to find.
            auto run2 = device.start();
            QCOMPARE(run2->boot().patchNumber, std::optional(3));
            // Ends without markBootStable, as a crash during start-up would.
        }
        {
            auto run3 = device.start();
            QCOMPARE(run3->boot().patchNumber, std::nullopt);
            QVERIFY(!device.hasCurrent());
            // The service still publishes patch 3. It is no longer offered because this device
            // remembers dropping it, so the app can't stage the same failing pack over and over.
            QCOMPARE(check(*run3), CodePushCheck::upToDate);
            QCOMPARE(update(*run3), std::optional(CodePushFailure::noPatch));
            QVERIFY(!device.hasStaged());

            // Only the dropped number is barred: the same running platform takes patch 4 without a
            // restart.
            service.role->publish(kTrack, kVersion, 4, probePack());
            QCOMPARE(check(*run3), CodePushCheck::outdated);
            QCOMPARE(update(*run3), std::nullopt);
        }
        auto run4 = device.start();
        QCOMPARE(run4->boot().patchNumber, std::optional(4));
    }

    // Publishing from outside, as a test of another process does.
    void controlRoute()
    {
        Service service;
        Device device(service);
        const QUrl base = service.backend.baseUrl();
        const QString route = QStringLiteral("/control/code-push");
        // The first body lacks pack_path and the second names an unknown misbehaviour; both are
        // refused with 400. A body that publishes is answered with 204.
        QCOMPARE(postJson(base, route, controlBody(3, {}, {})), 400);
        QCOMPARE(postJson(base, route, controlBody(3, "odd", QUORVALIS_PROBE_PACK)), 400);
        QCOMPARE(postJson(base, route, controlBody(5, "wrong_hash", QUORVALIS_PROBE_PACK)), 204);
        auto run = device.start();
        run->boot();
        QCOMPARE(update(*run), std::optional(CodePushFailure::hashMismatch));
        // Publishes patch 5 again, now without the wrong hash. A refused download doesn't bar its
        // number the way a failed boot does, so the same platform can stage 5 on the next try.
        QCOMPARE(postJson(base, route, controlBody(5, {}, QUORVALIS_PROBE_PACK)), 204);
        QCOMPARE(update(*run), std::nullopt);
        QCOMPARE(run->readNextPatch(), std::optional(5));
    }

    // Indexes and packs come over https; plain http only from a loopback host.
    void transportIsHttpsOrLoopbackHttp_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://codepush.example.invalid/base" << true;
        QTest::newRow("loopback v4") << "http://127.0.0.1:9" << true;
        QTest::newRow("loopback range") << "http://127.8.0.2:9" << true;
        QTest::newRow("loopback v6") << "http://[::1]:9" << true;
        // Host names ignore case, so the mixed spelling must count as localhost.
        QTest::newRow("localhost") << "http://LocalHost:9" << true;
        QTest::newRow("documentation address") << "http://192.0.2.1" << false;
        QTest::newRow("named host") << "http://example.invalid/base" << false;
        // The host has to be loopback as a whole. Matching only its beginning would accept this
        // name and the localhost one below, and either could resolve to another machine.
        QTest::newRow("loopback-looking name") << "http://127.0.0.1.example.invalid" << false;
        QTest::newRow("localhost-looking name") << "http://localhost.example.invalid:9" << false;
        // A loopback host doesn't excuse the scheme: only https and http are taken.
        QTest::newRow("other scheme") << "ftp://127.0.0.1/base" << false;
    }
    void transportIsHttpsOrLoopbackHttp()
    {
        QFETCH(QString, base);
        QFETCH(bool, allowed);
        TempDir temp;
        CountingNetwork network;
        HttpCodePushPlatform platform(
            { QUrl(base), kKey, temp.filePath(QStringLiteral("code_push")), kVersion }, network, Clock::system());
        // Availability follows from the address alone, before any request. Rows with an allowed
        // address stop here, so the test contacts none of those hosts.
        QCOMPARE(platform.isAvailable(), allowed);
        if (allowed)
            return;
        LogCapture log;
        QCOMPARE(platform.boot().patchNumber, std::nullopt);
        QCOMPARE(check(platform), CodePushCheck::unavailable);
        QVERIFY(update(platform).has_value());
        // Boot, check and update have all been called by now, and none of them reached the
        // network.
        QCOMPARE(network.requests, 0);
        QVERIFY2(log.contains(QStringLiteral("[CodePush] CODE_PUSH_URL \"%1\" refused").arg(base)),
            qPrintable(log.lines().join(u'\n')));
    }

    // Unavailable without a usable base address; odd tracks stay one path segment.
    void addresses()
    {
        QNetworkAccessManager network;
        HttpCodePushPlatform none({ QUrl(), kKey, QStringLiteral("/tmp/x"), kVersion }, network, Clock::system());
        QVERIFY(!none.isAvailable());
        QCOMPARE(runUntilDone(none.checkForUpdates(kTrack))->value, std::optional(CodePushCheck::unavailable));
        HttpCodePushPlatform file({ QUrl(QStringLiteral("file:///etc")), kKey, QStringLiteral("/tmp/x"), kVersion },
            network, Clock::system());
        QVERIFY(!file.isAvailable());
        // The base ends in a slash; the expected URLs below show that it is not doubled before
        // "codepush".
        HttpCodePushPlatform http(
            { QUrl(QStringLiteral("http://127.0.0.1:9/base/")), kKey, QStringLiteral("/tmp/x"), kVersion }, network,
            Clock::system());
        // Each slash in the track becomes %2F and the question mark %3F, so "../../x?y" stays a
        // single segment. It can neither climb out of the base path nor start a query.
        QCOMPARE(http.indexUrl(QStringLiteral("../../x?y")).toString(QUrl::FullyEncoded),
            QStringLiteral("http://127.0.0.1:9/base/codepush/..%2F..%2Fx%3Fy/1.4.2%2B37/index.json"));
        QCOMPARE(http.packUrl(kTrack, 7).toString(QUrl::FullyEncoded),
            QStringLiteral("http://127.0.0.1:9/base/codepush/stable/1.4.2%2B37/patch-7.rcc"));
    }

    void overlayRedirects_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("module file the pack has") << "qrc:/qt/qml/Quorvalis/Ui/probe/Probe.qml"
                                                  << "qrc:/codepush/qt/qml/Quorvalis/Ui/probe/Probe.qml";
        // A file that the pack lacks keeps its built-in address, so a pack may carry just the
        // files it changes.
        QTest::newRow("module file the pack lacks") << "qrc:/qt/qml/Quorvalis/Ui/probe/Other.qml"
                                                    << "qrc:/qt/qml/Quorvalis/Ui/probe/Other.qml";
        // A file loaded from the pack resolves its relative references below /codepush. Where the
        // pack has no such file, the address has to lead back to the built-in one, or an unchanged
        // icon would be missing.
        QTest::newRow("pack path the pack lacks") << "qrc:/codepush/qt/qml/Quorvalis/Ui/icons/a.svg"
                                                  << "qrc:/qt/qml/Quorvalis/Ui/icons/a.svg";
        QTest::newRow("outside the module") << "qrc:/qt/qml/QtQuick/X.qml"
                                            << "qrc:/qt/qml/QtQuick/X.qml";
        QTest::newRow("a file URL") << "file:///qt/qml/Quorvalis/Ui/probe/Probe.qml"
                                    << "file:///qt/qml/Quorvalis/Ui/probe/Probe.qml";
    }
    void overlayRedirects()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        // Mounts the pack below /codepush before the overlay is asked, since the answers depend on
        // which files exist there.
        QVERIFY(QResource::registerResource(QStringLiteral(QUORVALIS_PROBE_PACK), QStringLiteral("/codepush")));
        QQmlEngine engine;
        {
            CodePushQmlOverlay overlay(engine, QStringLiteral("/codepush/"));
            // Calls the interceptor directly, so a row needs no component that really loads.
            QCOMPARE(overlay.intercept(QUrl(url), QQmlAbstractUrlInterceptor::QmlFile).toString(), expected);
            // The overlay adds itself to the engine on construction; the check after the block
            // shows that it removes itself on destruction.
            QCOMPARE(engine.urlInterceptors().size(), 1);
        }
        QVERIFY(engine.urlInterceptors().isEmpty());
        // Takes the same map root as the registration. The resource tree is shared by the whole
        // process, so a leftover mount would reach the following rows.
        QResource::unregisterResource(QStringLiteral(QUORVALIS_PROBE_PACK), QStringLiteral("/codepush"));
    }
};

// A QCoreApplication is enough here: the engine creates plain objects and opens no window.
QTEST_GUILESS_MAIN(TestHttpCodePush)
#include "tst_http_code_push.moc"
