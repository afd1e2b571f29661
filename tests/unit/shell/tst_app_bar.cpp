#include "core/navigation/router.h"
#include "core/utils/icon_helpers.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/widgets/chrome/app_bar/app_bar_controller.h"
#include "presentation/widgets/chrome/app_bar/coached_session_cue.h"
#include "presentation/widgets/chrome/app_bar/profile_avatar_url.h"
#include "presentation/widgets/chrome/app_bar/profile_photo.h"
#include "support/fake_player_stats_repository.h"
#include "support/loopback_http_server.h"
#include "support/task_probe.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;

Q_DECLARE_METATYPE(quorvalis::test::ScriptedResponse)

namespace {

QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(QColor(0xFF3D8BFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims dimensions its body does not hold.
QByteArray lyingPng(quint32 width, quint32 height)
{
    QByteArray bytes = png(QSize(2, 2));
    // IHDR's width and height follow the 8-byte signature and the chunk's
    // length and type.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = char((width >> (24 - 8 * i)) & 0xFF);
        bytes[20 + i] = char((height >> (24 - 8 * i)) & 0xFF);
    }
    return bytes;
}

// The controller over real providers and a router, with every outside
// call recorded in order.
struct Fixture
{
    std::shared_ptr<test::FakePlayerStatsRepository> repository = std::make_shared<test::FakePlayerStatsRepository>();
    PerformanceProvider performance { test::performanceDependencies(repository) };
    ProfileProvider profile { &performance };
    Router router { [](const QString &path) {
        RedirectInputs in;
        in.path = path;
        in.signedIn = true;
        in.consentGiven = true;
        in.gsiConfigured = true;
        return in;
    } };
    CoachedSessionCue cue;
    QStringList calls;
    std::function<void()> pendingAfterFrame;
    std::unique_ptr<AppBarController> controller;

    Fixture()
    {
        performance.updateAuth(QStringLiteral("token"), false, QStringLiteral("76561198000000001"));
        QObject::connect(&router, &Router::locationChanged, &router, [this] { calls << "go " + router.location(); });
        QObject::connect(&cue, &CoachedSessionCue::requestsChanged, &cue, [this] { calls << QStringLiteral("cue"); });
        QObject::connect(&performance, &PerformanceProvider::changed, &performance,
            [this] { calls << QStringLiteral("performance reset"); });
        AppBarController::Collaborators c;
        c.router = &router;
        c.performance = &performance;
        c.profile = &profile;
        c.cue = &cue;
        c.logEvent = [this](const QString &event) { calls << "event " + event; };
        c.logScreenView = [this](const QString &screen) { calls << "screen " + screen; };
        c.logout = [this] { calls << QStringLiteral("logout"); };
        c.afterFrame = [this](std::function<void()> action) {
            calls << QStringLiteral("after frame");
            pendingAfterFrame = std::move(action);
        };
        controller = std::make_unique<AppBarController>(std::move(c));
    }

    // The profile the next load brings, loaded.
    void loadProfile(const QString &name, const QString &photo, qint64 rankInfo)
    {
        repository->answers = { test::FakePlayerStatsRepository::found(
            test::FakePlayerStatsRepository::profile(name, photo, rankInfo)) };
        test::runUntilDone(performance.loadPlayerStats(QStringLiteral("76561198000000001")));
    }
};

} // namespace

class TestAppBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(test::runUntilDone(RankIconHelper::initialize())->done); }

    // Only a network image loads; every other address, and Steam's default
    // avatar, shows the person icon.
    void photoUrl_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("loads");
        const QString file = QString::fromLatin1(avatar::kSteamDefaultAvatarFile);
        QTest::addRow("https photo") << "https://avatars.steamstatic.com/abc_full.jpg" << true;
        QTest::addRow("http photo on a loopback host") << "http://127.0.0.1:8080/avatars/player.png" << true;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("blank") << "   " << false;
        QTest::addRow("Steam default avatar") << "https://avatars.steamstatic.com/" + file << false;
        QTest::addRow("Steam default on another host of Steam's")
            << "https://Avatars.Akamai.SteamStatic.com/" + file << false;
        QTest::addRow("the default's name on an unrelated host") << "https://example.com/" + file << true;
        QTest::addRow("file URL") << "file:///etc/passwd" << false;
        QTest::addRow("file URL on a share") << "file://fileserver/share/avatar.png" << false;
        QTest::addRow("UNC path") << "\\\\fileserver\\share\\avatar.png" << false;
        QTest::addRow("Windows drive path") << "C:\\Users\\me\\avatar.png" << false;
        QTest::addRow("qrc") << "qrc:/qt/qml/Quorvalis/Ui/assets/icons/person.svg" << false;
        QTest::addRow("relative path") << "avatars/player.png" << false;
        QTest::addRow("ftp") << "ftp://example.com/a.png" << false;
        QTest::addRow("data URL") << "data:image/png;base64,iVBORw0KGgo=" << false;
        QTest::addRow("javascript") << "javascript:alert(1)" << false;
        QTest::addRow("credentials in the address") << "https://user:secret@example.com/a.png" << false;
        QTest::addRow("http without a host") << "http:///a.png" << false;
        QTest::addRow("huge address") << "https://example.com/" + QString(5000, u'a') << false;
    }
    void photoUrl()
    {
        QFETCH(QString, given);
        QFETCH(bool, loads);
        const QUrl url = avatar::photoUrlFor(given);
        QCOMPARE(!url.isEmpty(), loads);
        if (loads)
            QVERIFY(url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    }

    // What the bar and the page read from the providers.
    void profileValues()
    {
        Fixture f;
        QCOMPARE(f.controller->playerName(), QStringLiteral("Unknown"));
        QVERIFY(f.controller->photoUrl().isEmpty());
        QVERIFY(f.controller->rankName().isEmpty());
        QCOMPARE(f.profile.name(), std::nullopt);
        QSignalSpy changed(f.controller.get(), &AppBarController::profileChanged);
        f.loadProfile(QStringLiteral("Nyx Main"), QStringLiteral("file:///home/me/.ssh/id_rsa"), 51);
        QCOMPARE(changed.count(), 2); // loading, loaded
        QCOMPARE(f.controller->playerName(), QStringLiteral("Nyx Main"));
        QVERIFY(f.controller->photoUrl().isEmpty());
        QCOMPARE(f.controller->rankName(), QStringLiteral("Legend 1"));
        QCOMPARE(f.profile.name(), std::optional(QStringLiteral("Nyx Main")));
        QCOMPARE(f.profile.profileImage(), std::optional(QStringLiteral("file:///home/me/.ssh/id_rsa")));
        f.loadProfile(QString(), QStringLiteral("https://example.com/p.png"), 0);
        QCOMPARE(f.controller->playerName(), QStringLiteral("Unknown"));
        QCOMPARE(f.controller->photoUrl(), QUrl(QStringLiteral("https://example.com/p.png")));
        QVERIFY(f.controller->rankName().isEmpty());
        f.profile.setCheckState(false, QStringLiteral("timed out"));
        QVERIFY(f.controller->profileFailed());
        f.profile.setCheckState(true, std::nullopt);
        QVERIFY(f.controller->profileLoading());
    }

    // Event, cue, then the navigation; the tour hears of it after the frame.
    void startCoachedSession()
    {
        Fixture f;
        f.controller->startCoachedSession();
        QCOMPARE(f.calls, QStringList({ "event b_startcoachedsession_pp", "cue", "go /goals", "after frame" }));
        QVERIFY(f.pendingAfterFrame);
        QVERIFY(f.cue.take());
        QVERIFY(!f.cue.take());
    }

    void navigations()
    {
        Fixture f;
        f.controller->openCoachCallouts();
        f.controller->openSettings();
        f.controller->openProfile();
        f.controller->profileScreenShown();
        QCOMPARE(f.calls,
            QStringList({ "event b_coachcallouts_appbar", "go /settings/coach-callouts", "go /settings", "go /profile",
                "screen profile", "event tab_userprofile" }));
    }

    // The two resets, then the sign-out; nothing else.
    void logOutOrder()
    {
        Fixture f;
        f.loadProfile(QStringLiteral("A"), QString(), 0);
        f.profile.setCheckState(false, QStringLiteral("failed"));
        f.calls.clear();
        QObject::connect(&f.profile, &ProfileProvider::changed, &f.profile, [&f] {
            if (!f.profile.failure())
                f.calls << QStringLiteral("profile reset");
        });
        const quint64 generation = f.profile.generation();
        f.controller->logOut();
        QCOMPARE(f.calls, QStringList({ "performance reset", "profile reset", "logout" }));
        QVERIFY(!f.performance.playerStats());
        QCOMPARE(f.profile.generation(), generation + 1);
        QCOMPARE(f.controller->playerName(), QStringLiteral("Unknown"));
    }

    void cueIsTakenOncePerBatch()
    {
        CoachedSessionCue cue;
        QVERIFY(!cue.take());
        QCOMPARE(cue.request(), 0);
        QCOMPARE(cue.request(), 1);
        QVERIFY(cue.take());
        QVERIFY(!cue.take());
        cue.request();
        QVERIFY(cue.take());
    }

    // Hostile bodies never become a picture.
    void photoDecode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addRow("a real PNG") << png(QSize(184, 184)) << true;
        QTest::addRow("a wide PNG") << png(QSize(300, 30)) << true;
        QTest::addRow("empty") << QByteArray() << false;
        QTest::addRow("HTML error page") << QByteArray("<html><body>404</body></html>") << false;
        QTest::addRow("truncated PNG") << png(QSize(64, 64)).left(40) << false;
        QTest::addRow("header claims 100000 x 100000") << lyingPng(100000, 100000) << false;
        QTest::addRow("header claims 0 x 0") << lyingPng(0, 0) << false;
        QTest::addRow("too many pixels") << png(QSize(ProfilePhoto::kMaxSide + 1, 4)) << false;
        QTest::addRow("over the byte cap") << QByteArray(ProfilePhoto::kMaxBytes + 1, 'x') << false;
    }
    // What a photo host can answer: only a whole, bounded 200 picture is
    // drawn; a redirect off the web, a lying or huge body, an endless one
    // and an error page all end in Error (the person icon).
    void photoFetch_data()
    {
        using test::ScriptedResponse;
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::addColumn<int>("status");
        const int ready = int(ProfilePhoto::Status::Ready), error = int(ProfilePhoto::Status::Error);
        ScriptedResponse photo = ScriptedResponse::text(200, png(QSize(184, 184)), "image/png");
        QTest::addRow("a photo") << photo << ready;
        QTest::addRow("404 page") << ScriptedResponse::text(404, "<html>gone</html>", "text/html") << error;
        QTest::addRow("200 with an HTML body") << ScriptedResponse::text(200, "<html>hi</html>", "text/html") << error;
        QTest::addRow("redirect to a local file")
            << ScriptedResponse::text(302, "").withHeader("Location", "file:///etc/passwd") << error;
        QTest::addRow("redirect to a share")
            << ScriptedResponse::text(302, "").withHeader("Location", "file://fileserver/share/a.png") << error;
        ScriptedResponse huge
            = ScriptedResponse::text(200, QByteArray(ProfilePhoto::kMaxBytes + 1024, 'x'), "image/png");
        QTest::addRow("body over the cap") << huge << error;
        ScriptedResponse lying = photo;
        lying.sendContentLength = false;
        lying.withHeader("Content-Length", QByteArray::number(qint64(1) << 40));
        QTest::addRow("Content-Length of a terabyte") << lying << error;
        ScriptedResponse endless = ScriptedResponse::text(200, png(QSize(8, 8)), "image/png");
        endless.sendContentLength = false;
        endless.endlessChunk = QByteArray(64 * 1024, 'z');
        endless.endlessLimit = 64 * 1024 * 1024;
        QTest::addRow("endless body") << endless << error;
        ScriptedResponse cut = photo;
        cut.closeAfterBytes = 100;
        QTest::addRow("connection closed mid-body") << cut << error;
    }
    void photoFetch()
    {
        QFETCH(test::ScriptedResponse, answer);
        QFETCH(int, status);
        test::LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.setRoute("GET", QStringLiteral("/avatar.png"), answer);
        ProfilePhoto photo;
        photo.setDecodeSize(64);
        photo.setSource(server.url(QStringLiteral("/avatar.png")));
        QCOMPARE(photo.status(), ProfilePhoto::Status::Loading);
        QTRY_VERIFY_WITH_TIMEOUT(photo.status() != ProfilePhoto::Status::Loading, 10000);
        QCOMPARE(int(photo.status()), status);
        QCOMPARE(!photo.image().isNull(), status == int(ProfilePhoto::Status::Ready));
        // A local address never reaches the network.
        const int before = server.requestCount();
        photo.setSource(QUrl(QStringLiteral("file:///etc/passwd")));
        QCOMPARE(photo.status(), ProfilePhoto::Status::Error);
        QCOMPARE(server.requestCount(), before);
    }

    void photoDecode()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        const QImage image = ProfilePhoto::decode(body, 64);
        QCOMPARE(!image.isNull(), decodes);
        if (decodes)
            QCOMPARE(qMin(image.width(), image.height()), 64);
    }
};

QTEST_MAIN(TestAppBar)
#include "tst_app_bar.moc"
