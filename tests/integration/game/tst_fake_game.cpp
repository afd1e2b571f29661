// The fake game and the fake coach's game-side routes, as the end-to-end
// tests rely on them: the game reads the cfg the application writes with its
// own reader and refuses hostile ones; its posts carry the cfg's token and the
// coach takes only its own; the process table sees it as the game; the coach
// records the hotkey config and role overrides it is sent.

#include "core/services/game/game_monitor.h"
#include "core/services/gsi/gsi_auth_token_store.h"
#include "core/services/gsi/gsi_constants.h"
#include "core/services/gsi/gsi_service.h"
#include "core/services/storage/storage_service.h"
#include "fake_game/gsi_cfg_reader.h"
#include "native/process_table.h"
#include "support/fake_coach_bundle.h"
#include "support/fake_game/fake_coach_process.h"
#include "support/fake_game/fake_game_install.h"
#include "support/fake_steam/fake_steam.h"
#include "support/manual_clock.h"
#include "support/raw_http_exchange.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Checks the cfg reader alone on in-memory texts first, then starts the fake coach and the fake
// game and compares what each one wrote down. Install builds a throwaway game folder per test. The
// cfg goes into it before the game starts, and the coach is up before the cfg names its port.
// Results are polled from the coach's status route, from the game's report folder and from the
// process table, so counts that still grow are checked as lower bounds. This token is the one
// shared value: the cfg carries it and the coach expects it.
const QString kToken = QStringLiteral("fakeGameToken_0123456789abcdefghijkl");

// Lower-case hex, as the coach's status gives the last token as a digest and not as text;
// postsCarryTheCoachsToken compares the two strings.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString cfgFolder(const QString &game)
{
    return game + QStringLiteral("/game/dota/cfg/gamestate_integration");
}

// By pid: other tests on this machine may run a fake game of their own.
std::string processNameOf(qint64 pid)
{
    // value_or hands the vector over by value, so the loop keeps it alive to its end. A walk that
    // failed counts as an empty table, which gives an empty name and lets a polling caller try
    // again.
    for (const native::ProcessEntry &entry :
        native::walkProcessTable().value_or(std::vector<native::ProcessEntry> {})) {
        if (entry.pid == std::uint32_t(pid))
            return entry.name;
    }
    return {};
}

// A body that is no JSON object gives an empty object. Lookups then yield 0 or an empty string, so
// a poll goes on and a check fails with a readable value.
QJsonObject jsonOf(const RawHttpAnswer &answer)
{
    return QJsonDocument::fromJson(answer.body).object();
}

// `depth` counts the root block too: nested(3) opens Root, k0 and k1. The uri sits directly in
// Root, so the nesting is the only thing that can get the text refused.
QByteArray nested(int depth)
{
    QByteArray text = "\"Root\"\n{\n\"uri\" \"http://127.0.0.1:9/\"\n";
    for (int i = 0; i < depth - 1; ++i)
        text += "\"k" + QByteArray::number(i) + "\" {\n";
    // Closes the depth - 1 inner blocks, then Root. For a depth of 1 the run of braces is empty
    // and only Root is closed.
    return text + QByteArray(depth - 1, '}') + "}\n";
}

} // namespace

class TestFakeGame : public QObject
{
    Q_OBJECT

    // A game install in a fake Steam home with the fake game in it.
    struct Install
    {
        // Declared first, so it is destroyed last; both paths below point into it.
        TempDir dir;
        QString game;
        QString executable;
        Install()
        {
            // Only the path strings leave the constructor. The FakeSteamHome object ends here,
            // while the tree it laid out under `dir` is used for the whole test.
            FakeSteamHome home(dir.filePath(QStringLiteral("home")));
            const QString steam = home.installSteam(SteamLocation::dotSteamSteam);
            game = home.installDota(steam, DotaBuild::linuxNative);
            executable = installFakeGame(game);
            // QFile creates no folders, so writeCfg could not open its file without this.
            QDir().mkpath(cfgFolder(game));
        }
        // The file is closed when the helper returns, so a game started afterwards finds all the
        // bytes. A failed check ends only this helper: the test is marked as failed, but its next
        // line still runs.
        void writeCfg(const QString &name, const QByteArray &bytes) const
        {
            QFile file(cfgFolder(game) + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        // The folder handed to the game at its start. The tests read it back through
        // readFakeGameReport and through fake_game_posts.jsonl inside it.
        QString report() const { return dir.filePath(QStringLiteral("game-report")); }
    };

private Q_SLOTS:
    void readsTheCfgTheApplicationWrites()
    {
        QString error;
        // Feeds the reader the application's own template, so a change to that template which the
        // reader cannot follow shows up here, before the slower tests that run processes.
        const auto target = fakegame::readGsiCfg(GsiConstants::gsiConfigContentFor(kToken, 19155).toUtf8(), &error);
        QVERIFY2(target, qPrintable(error));
        QCOMPARE(target->uri, QStringLiteral("http://localhost:19155/"));
        QCOMPARE(target->token, kToken.toUtf8());
        QCOMPARE(target->timeoutSeconds, 5.0);
        QCOMPARE(target->heartbeatSeconds, 10.0);
        // The count and the two end names pin the template's data block and show that sections
        // keep the file's order. Adding a section to the template means changing these lines.
        QCOMPARE(target->sections.size(), 15);
        QCOMPARE(target->sections.first(), QStringLiteral("provider"));
        QCOMPARE(target->sections.last(), QStringLiteral("neutralitems"));
    }

    // Files any program could leave in the folder; the game keeps what it can
    // read and drops the rest with a reason, never reading past its caps.
    void cfgCorpus_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error"); // empty: read
        QTest::addColumn<QByteArray>("token"); // for a read file; null: no auth block
        // Put into the rows that must fail for another reason, so that "no uri" cannot hide the
        // reason under test. The address is only parsed here; nothing connects to it.
        const QByteArray uri = "\"uri\" \"http://127.0.0.1:9/\"\n";
        // Only the closing quote of the address is gone. The brace after it does not help: the
        // reason names the text, not the block.
        QTest::addRow("unterminated text")
            << QByteArray("\"Root\"\n{\n\"uri\" \"http://127.0.0.1:9/\n}\n") << "unterminated text" << QByteArray();
        QTest::addRow("unterminated block")
            << QByteArray("\"Root\"\n{\n" + uri) << "unterminated block" << QByteArray();
        QTest::addRow("missing uri") << QByteArray("\"Root\"\n{\n\"auth\" { \"token\" \"abc\" }\n}\n") << "no uri"
                                     << QByteArray();
        // A block under the right name is no address, so it gives the same reason as having no uri
        // at all.
        QTest::addRow("uri is a block") << QByteArray("\"Root\" { \"uri\" { } }") << "no uri" << QByteArray();
        // The 70,000 byte value is also longer than the text cap, which 5,000 already breaks. The
        // expected reason shows that the file's size is judged first.
        QTest::addRow("huge") << QByteArray("\"Root\"\n{\n" + uri + "\"pad\" \"" + QByteArray(70'000, 'x') + "\"\n}\n")
                              << "file too large" << QByteArray();
        QTest::addRow("value too long") << QByteArray("\"Root\" { " + uri + " \"pad\" \"" + QByteArray(5000, 'x')
            + "\" }") << "text too long" << QByteArray();
        // Together with the last row this fixes the cap at 8 open blocks, Root included: nested(8)
        // is read, nested(9) is refused.
        QTest::addRow("one past the depth cap") << nested(9) << "nested too deep" << QByteArray();
        QByteArray many = "\"Root\" { " + uri;
        // Adds 1100 times 4 bytes, 4400 in all. That is less than the "value too long" row, which
        // gets past the size check, so only the entry count can refuse it. The key is the same
        // each time: entries are counted, not distinct names.
        for (int i = 0; i < 1100; ++i)
            many += "a 1 ";
        QTest::addRow("too many entries") << many + "}"
                                          << "too many entries" << QByteArray();
        QTest::addRow("stray closing brace")
            << QByteArray("\"Root\" { " + uri + " } }") << "unexpected closing brace" << QByteArray();
        // Each block would be read if it stood alone; a file must hold exactly one. The empty file
        // below breaks the same rule from the other side.
        QTest::addRow("two roots") << QByteArray("\"A\" { " + uri + " } \"B\" { " + uri + " }") << "not one named block"
                                   << QByteArray();
        QTest::addRow("empty file") << QByteArray() << "not one named block" << QByteArray();
        QTest::addRow("no auth block") << QByteArray("\"Root\" { " + uri + " }") << QString() << QByteArray();
        // QByteArray("") is empty but not null, which is how this row differs from "no auth block"
        // above.
        QTest::addRow("empty token") << QByteArray("\"Root\" { " + uri + " \"auth\" { \"token\" \"\" } }") << QString()
                                     << QByteArray("");
        // The bare address contains "//" and is still read whole, while the "//" standing after a
        // space starts a comment. The token's text in the file is t\"ok in quotes, and the
        // backslash is dropped on reading.
        QTest::addRow("bom, crlf, comments, bare words, any case")
            << QByteArray("\xEF\xBB\xBF// written by hand\r\nRoot\r\n{\r\n  URI http://127.0.0.1:9/ // note\r\n"
                          "  Auth\r\n  {\r\n    TOKEN \"t\\\"ok\"\r\n  }\r\n}\r\n")
            << QString() << QByteArray("t\"ok");
        QTest::addRow("nested to the cap") << nested(8) << QString() << QByteArray();
    }
    void cfgCorpus()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QFETCH(QByteArray, token);
        QString why;
        const auto target = fakegame::readGsiCfg(text, &why);
        // Compared before the target, so a row that fails prints the reader's reason. On success
        // `why` has to stay empty.
        QCOMPARE(why, error);
        // The reader must not return a target together with a reason, nor nothing without one.
        QCOMPARE(bool(target), error.isEmpty());
        if (target) {
            QCOMPARE(target->uri, QStringLiteral("http://127.0.0.1:9/"));
            // QByteArray's comparison treats null and empty as equal, so the next line alone could
            // not tell a file without an auth block from one with an empty token.
            QCOMPARE(target->token.isNull(), token.isNull());
            QCOMPARE(target->token, token);
        }
    }

    // The whole path the end-to-end test relies on: the app's cfg text, the
    // game reading it, its posts with the token, the coach taking them, and
    // the process table seeing the game run.
    void postsCarryTheCoachsToken()
    {
        // Locals go in reverse order: the game, then the coach, then the folder that both write
        // into.
        Install install;
        // The Install constructor checks nothing itself, so a fake game that could not be put in
        // place is caught here, before the start.
        QVERIFY(!install.executable.isEmpty());
        FakeCoachProcess coach(install.dir.filePath(QStringLiteral("coach")));
        // With a token set, the coach sorts posts into valid and refused. Left unset, as in
        // hostileFilesAreReportedAndNeverPosted, it counts them as unchecked.
        coach.gsiToken = kToken.toUtf8();
        QVERIFY(coach.start());
        install.writeCfg(QString::fromLatin1(GsiConstants::kConfigFileName),
            GsiConstants::gsiConfigContentFor(kToken, coach.gsiPort).toUtf8());

        FakeGameRun game;
        QVERIFY(game.start(install.executable, install.game, install.report(), 100));
        QJsonObject status;
        // Each round asks the coach afresh and keeps the answer in `status`, so the checks below
        // look at the very answer that ended the wait. An answer without "valid" reads as 0 and
        // the wait goes on.
        QVERIFY(QTest::qWaitFor(
            [&] {
                status = jsonOf(coach.control("GET", "/fake_gsi_status"));
                return status.value("valid").toInt() >= 3;
            },
            10000));
        // Three valid posts alone would not rule out that others were turned away in between.
        QCOMPARE(status.value("refused").toInt(), 0);
        QCOMPARE(status.value("last_token").toObject().value("sha256").toString(), sha256(kToken.toUtf8()));
        // launchTokenWaitsWhileTheGameRuns leans on this name: the fake has to appear in the
        // process table under GameMonitor's own image name.
        QCOMPARE(processNameOf(game.pid()), std::string(GameMonitor::kImageName));

        const QJsonArray files = readFakeGameReport(install.report()).value("files").toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(
            files[0].toObject().value("uri").toString(), QStringLiteral("http://localhost:%1/").arg(coach.gsiPort));
        const QList<QJsonObject> posts = readJsonLines(coach.reportFile(QStringLiteral("fake_gsi.jsonl")));
        // first() must not be called on an empty list, and a failed QVERIFY leaves the test before
        // it gets there.
        QVERIFY(!posts.isEmpty());
        // The coach writes one verdict per post: "ok" here, "wrong" or "missing" in
        // otherTokensAreRefused.
        QCOMPARE(posts.first().value("token").toString(), QStringLiteral("ok"));
        QVERIFY(posts.first().value("sections").toArray().contains(QStringLiteral("provider")));
        QVERIFY(posts.first().value("sections").toArray().contains(QStringLiteral("auth")));
    }

    void otherTokensAreRefused_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<QString>("verdict");
        // Written without a port, so the text holds the template's default address, which
        // otherTokensAreRefused swaps for the coach's.
        const QByteArray other
            = GsiConstants::gsiConfigContentFor(QStringLiteral("another_install_token_xyz")).toUtf8();
        QTest::addRow("another token") << other << "wrong";
        QByteArray untokened = other;
        // Cuts from the "auth" line up to the "data" line. This needs the template's indent of
        // four spaces and auth standing before data; a new layout needs a new cut.
        untokened.replace(
            other.mid(other.indexOf("    \"auth\""), other.indexOf("    \"data\"") - other.indexOf("    \"auth\"")),
            "");
        QTest::addRow("no auth block") << untokened << "missing";
    }
    void otherTokensAreRefused()
    {
        QFETCH(QByteArray, cfg);
        QFETCH(QString, verdict);
        Install install;
        FakeCoachProcess coach(install.dir.filePath(QStringLiteral("coach")));
        coach.gsiToken = kToken.toUtf8();
        QVERIFY(coach.start());
        // The default port is spelled out here. If the template's default changed, nothing would
        // be replaced, the posts would miss the coach and the wait below would run out.
        cfg.replace("localhost:19151/", "localhost:" + QByteArray::number(coach.gsiPort) + "/");
        // Not the application's own file name, but with the same gamestate_integration_ start;
        // other_tool.cfg, which lacks it, is passed over in hostileFilesAreReportedAndNeverPosted.
        install.writeCfg(QStringLiteral("gamestate_integration_other.cfg"), cfg);
        FakeGameRun game;
        QVERIFY(game.start(install.executable, install.game, install.report(), 100, { QStringLiteral("--no-window") }));
        QList<QJsonObject> posts;
        // Waits on the game's list, which also records refused posts with the status they got. The
        // coach's valid count would never rise here.
        QVERIFY(QTest::qWaitFor(
            [&] {
                posts = readJsonLines(install.report() + QStringLiteral("/fake_game_posts.jsonl"));
                return posts.size() >= 2;
            },
            10000));
        QCOMPARE(posts.first().value("status").toInt(), 401);
        const QJsonObject status = jsonOf(coach.control("GET", "/fake_gsi_status"));
        QCOMPARE(status.value("valid").toInt(), 0);
        // A lower bound, because the game goes on posting between the wait and this question.
        QVERIFY(status.value("refused").toInt() >= 2);
        QCOMPARE(readJsonLines(coach.reportFile(QStringLiteral("fake_gsi.jsonl"))).first().value("token").toString(),
            verdict);
    }

    // A folder with the app's file beside hostile and foreign ones: only the
    // readable loopback file is posted to; the others are reported.
    void hostileFilesAreReportedAndNeverPosted()
    {
        Install install;
        FakeCoachProcess coach(install.dir.filePath(QStringLiteral("coach")));
        QVERIFY(coach.start());
        install.writeCfg(QString::fromLatin1(GsiConstants::kConfigFileName),
            GsiConstants::gsiConfigContentFor(kToken, coach.gsiPort).toUtf8());
        install.writeCfg(QStringLiteral("gamestate_integration_cut.cfg"), "\"Cut\"\n{\n\"uri\" \"http://127.0.0.1:");
        // 200,000 opening braces would break the depth cap as well. The reason expected below is
        // the size, so the reader gives up before it follows them down.
        install.writeCfg(QStringLiteral("gamestate_integration_huge.cfg"), QByteArray(200'000, '{'));
        install.writeCfg(QStringLiteral("gamestate_integration_nouri.cfg"), "\"X\" { \"timeout\" \"5\" }");
        // Well formed and with a uri; the host, from a range reserved for documentation, is the
        // only ground for refusing it.
        install.writeCfg(
            QStringLiteral("gamestate_integration_remote.cfg"), "\"X\" { \"uri\" \"http://192.0.2.7:80/\" }");
        // Would be a fine target by its content, but its name rules it out. It must not even be
        // reported, so it is absent from `expected`.
        install.writeCfg(QStringLiteral("other_tool.cfg"), "\"X\" { \"uri\" \"http://127.0.0.1:1/\" }");
        FakeGameRun game;
        QVERIFY(game.start(install.executable, install.game, install.report(), 100, { QStringLiteral("--no-window") }));
        QVERIFY(QTest::qWaitFor(
            [&] { return readJsonLines(install.report() + QStringLiteral("/fake_game_posts.jsonl")).size() >= 3; },
            10000));
        // Keyed by file name and compared whole, so a file too many or too few fails the test,
        // while the order of the folder listing does not matter.
        QHash<QString, QString> errors;
        for (const QJsonValue &file : readFakeGameReport(install.report()).value("files").toArray())
            errors.insert(file.toObject().value("file").toString(), file.toObject().value("error").toString());
        const QHash<QString, QString> expected { { GsiConstants::kConfigFileName, QString() },
            { "gamestate_integration_cut.cfg", "unterminated text" },
            { "gamestate_integration_huge.cfg", "file too large" }, { "gamestate_integration_nouri.cfg", "no uri" },
            { "gamestate_integration_remote.cfg", "uri is not on loopback" } };
        QCOMPARE(errors, expected);
        for (const QJsonObject &post : readJsonLines(install.report() + QStringLiteral("/fake_game_posts.jsonl")))
            QCOMPARE(post.value("file").toString(), QString::fromLatin1(GsiConstants::kConfigFileName));
        // A coach without a token takes the posts unchecked.
        const QJsonObject status = jsonOf(coach.control("GET", "/fake_gsi_status"));
        // This coach was given no token, so its posts land in this count and not under "valid".
        QVERIFY(status.value("unchecked").toInt() >= 3);
        QCOMPARE(status.value("refused").toInt(), 0);
    }

    // The launch token's "Dota running" case with the real game-running
    // check: while the fake game runs, a cfg lacking this install's token is
    // left for the next launch, byte for byte.
    void launchTokenWaitsWhileTheGameRuns()
    {
        Install install;
        // Has to be the path that writeCfg fills below, as the last check reads this file back.
        const QString file = GsiService::configFileFor(install.game);
        const QByteArray old = GsiConstants::gsiConfigContentFor(QStringLiteral("another_install_token_xyz")).toUtf8();
        install.writeCfg(QString::fromLatin1(GsiConstants::kConfigFileName), old);
        ManualClock clock;
        StorageService storage(install.dir.filePath(QStringLiteral("support")), clock, nullptr);
        // Storage is opened before anything is recorded in it. The next line then records this cfg
        // as one the application set up, which the service looks up through ConfigRecord.
        test::waitFor(storage.initialize());
        test::waitFor(storage.markGsiConfigured(file, install.game));
        BoxGsiAuthTokenStore tokens(storage);
        GsiService service(tokens, GsiService::ConfigRecord::of(storage), &GameMonitor::isDotaRunning);

        FakeGameRun game;
        QVERIFY(
            game.start(install.executable, install.game, install.report(), 1000, { QStringLiteral("--no-window") }));
        // Polled, since the new process need not show its final name right after the start.
        // Looking by pid makes sure it is this test's game.
        QVERIFY(QTest::qWaitFor([&] { return processNameOf(game.pid()) == GameMonitor::kImageName; }, 5000));
        // The service is about to ask the same question. Without a yes here, an untouched file
        // would prove nothing about the running game.
        QVERIFY(test::waitFor(GameMonitor::isDotaRunning()));
        // Neither this port nor a token of this install occurs in `old`, so a rewrite could not go
        // unnoticed by the byte comparison below.
        QCOMPARE(test::waitFor(service.prepareAuthForCoachLaunch(19163)), std::nullopt);
        QFile cfg(file);
        QVERIFY(cfg.open(QIODevice::ReadOnly));
        QCOMPARE(cfg.readAll(), old);
    }

    // What the coach does with the key-binding routes' bodies.
    void hotkeyRoutes()
    {
        TempDir dir;
        FakeCoachProcess coach(dir.filePath(QStringLiteral("coach")));
        // The text given to start() is the coach's scenario; its dota_keybinds part comes back
        // from the GET route.
        QVERIFY(coach.start(R"({"dota_keybinds": {"source": "config", "bindings_with_modifiers":
            [{"action": "Courier", "key": "F3", "modifier": "alt, ctrl"}]}})"));
        const QJsonObject keybinds = jsonOf(coach.control("GET", "/dota_keybinds"));
        QCOMPARE(keybinds.value("bindings_with_modifiers").toArray().first().toObject().value("action").toString(),
            QStringLiteral("Courier"));

        const QByteArray bindings = R"({"hotkey_bindings": {"1": {"modifiers": ["ctrl", "shift"], "key": "1"},
            "3": {"modifiers": [], "key": "f5"}}})";
        QCOMPARE(
            jsonOf(coach.control("POST", "/hotkey_config", bindings)).value("status").toString(), QStringLiteral("ok"));
        QFile config(coach.reportFile(QStringLiteral("fake_hotkey_config.json")));
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QJsonObject kept = QJsonDocument::fromJson(config.readAll()).object();
        QCOMPARE(kept.value("hotkey_bindings").toObject().value("3").toObject().value("key").toString(),
            QStringLiteral("f5"));
        // A QFile that is still open cannot be opened again. Closing it also lets the second read
        // start from the top of the file.
        config.close();
        // One wrong thing per body: a binding name outside those taken, a modifier that is no
        // string, a key that is no string, a list in place of the object. The last body is well
        // formed but too long, so it gets 413 and not 422.
        const QList<QPair<QByteArray, int>> refusedConfigs {
            { R"({"hotkey_bindings": {"6": {"modifiers": [], "key": "1"}}})", 422 },
            { R"({"hotkey_bindings": {"1": {"modifiers": [1], "key": "1"}}})", 422 },
            { R"({"hotkey_bindings": {"1": {"modifiers": [], "key": 7}}})", 422 },
            { R"({"hotkey_bindings": []})", 422 },
            { "{\"hotkey_bindings\": {\"1\": {\"modifiers\": [], \"key\": \"" + QByteArray(20'000, 'a') + "\"}}}",
                413 },
        };
        for (const auto &[body, status] : refusedConfigs)
            QCOMPARE(coach.control("POST", "/hotkey_config", body).status, status);
        // The refused pushes left the kept config as it was.
        QVERIFY(config.open(QIODevice::ReadOnly));
        // One push was taken and five were refused; the count still stands at 1.
        QCOMPARE(QJsonDocument::fromJson(config.readAll()).object().value("count").toInt(), 1);

        for (const char *role : { "Mid", "Carry", "Hard Support" })
            QCOMPARE(jsonOf(coach.control("POST", "/role_override", QByteArray(R"({"role": ")") + role + "\"}"))
                         .value("status")
                         .toString(),
                QStringLiteral("success"));
        // An unknown role is refused in the body's status, yet it is recorded with accepted set to
        // false, which becomes the "-" below.
        QCOMPARE(jsonOf(coach.control("POST", "/role_override", R"({"role": "Jungle"})")).value("status").toString(),
            QStringLiteral("error"));
        // An oversize body leaves no line at all: five pushes were made, but the list below has
        // four entries.
        QCOMPARE(coach.control("POST", "/role_override", "{\"role\": \"" + QByteArray(2000, 'M') + "\"}").status, 413);
        QStringList roles;
        for (const QJsonObject &line : readJsonLines(coach.reportFile(QStringLiteral("fake_role_overrides.jsonl"))))
            roles << (line.value("accepted").toBool() ? line.value("role").toString() : QStringLiteral("-"));
        QCOMPARE(roles, (QStringList { "Mid", "Carry", "Hard Support", "-" }));
    }
};

// The application object made here lets QTest::qWaitFor process events while it polls.
QTEST_MAIN(TestFakeGame)
#include "tst_fake_game.moc"
