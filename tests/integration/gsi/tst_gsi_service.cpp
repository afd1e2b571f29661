// The game integration against real folders and the real key-value store:
// finding the game in each place Steam lives, writing the cfg with this
// install's token, refusing folders and links it must not write through,
// and the token the coach must expect at each launch.

#include "core/services/coach/supervision/coach_ports.h"
#include "core/services/gsi/gsi_constants.h"
#include "core/services/gsi/gsi_service.h"
#include "core/services/gsi/steam_locations.h"
#include "core/services/storage/storage_service.h"
#include "support/fake_steam/fake_steam.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Bundles what a service needs around one support folder, so a test can build several services
// that share the same stored token and configuration record. The constructor only builds the
// storage; nothing is initialized until open() is called.
struct Install
{
    explicit Install(const QString &folder) : storage(folder + QStringLiteral("/support"), clock, nullptr) { }
    // Turns an exception from the storage start into false, so that a test can put it in QVERIFY
    // and stop there. Tests that only look for the game or read a cfg leave this call out; those
    // that store or expect a token need it.
    bool open()
    {
        try {
            test::waitFor(storage.initialize());
            return true;
        } catch (...) {
            return false;
        }
    }
    // The default platform has no lookups set. The game-running check is replaced by a fixed
    // answer, so the result does not depend on what runs on the machine.
    GsiService service(GsiService::Platform platform = {}, bool dotaRunning = false)
    {
        return GsiService(
            tokens, GsiService::ConfigRecord::of(storage),
            [dotaRunning]() -> QCoro::Task<bool> { co_return dotaRunning; }, std::move(platform));
    }
    // Declaration order matters here: the storage is constructed with the clock and the token
    // store with the storage, so each must come after the one it uses. Destruction then runs the
    // other way round.
    ManualClock clock;
    StorageService storage;
    BoxGsiAuthTokenStore tokens { storage };
};

// Points both Steam lookups at the given home instead of the real one. The lambdas copy the path,
// so the platform may outlive the caller's string.
GsiService::Platform homePlatform(const QString &home)
{
    GsiService::Platform platform;
    platform.linuxSteamFolders = [home] { return linuxSteamFolders({ home, QString() }); };
    // Derives one candidate game folder from each Steam folder: a Steam folder "/h/steam" gives
    // "/h/steam/steamapps/common/dota 2 beta". Nothing is checked for existence here.
    platform.alternativeDotaFolders = [home] {
        QStringList paths;
        for (const QString &steam : linuxSteamFolders({ home, QString() }))
            paths << steam + QStringLiteral("/steamapps/common/dota 2 beta");
        return paths;
    };
    return platform;
}

// A file that cannot be opened reads the same as an empty one, so a comparison with expected
// non-empty content also fails when the file is missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces any existing content, and counts a short write as failure. The file is closed on
// return, so the next reader sees the bytes.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file and folder under `root` with its bytes: what "nothing changed" means.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> entries;
    // Hidden entries must be listed because Steam lives under dot folders, and System also brings
    // in broken links. Links to folders are listed but not entered, since FollowSymlinks is not
    // set.
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The marker keeps a folder distinct from an empty file, whose value is an empty array. A
        // link to a file is recorded with the bytes of its target.
        entries.insert(path, it.fileInfo().isFile() ? readAll(path) : QByteArray("<dir>"));
    }
    return entries;
}

} // namespace

// Each test builds its own temporary folder, so no state passes from one to the next. The TempDir
// is declared first and is therefore destroyed last, after the storage that works inside it.
class TestGsiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsTheGameWhereverSteamLives_data()
    {
        QTest::addColumn<SteamLocation>("location");
        QTest::addColumn<DotaBuild>("build");
        QTest::addRow("XDG data") << SteamLocation::xdgData << DotaBuild::linuxNative;
        QTest::addRow("~/.steam/steam") << SteamLocation::dotSteamSteam << DotaBuild::linuxNative;
        // The one row with the Windows build: detection and validation must also accept that
        // layout under a Linux Steam folder.
        QTest::addRow("~/.steam/root") << SteamLocation::dotSteamRoot << DotaBuild::windows;
        QTest::addRow("Debian package") << SteamLocation::debianInstallation << DotaBuild::linuxNative;
        QTest::addRow("Flatpak .local") << SteamLocation::flatpakLocal << DotaBuild::linuxNative;
        QTest::addRow("Flatpak data") << SteamLocation::flatpakData << DotaBuild::linuxNative;
        QTest::addRow("Snap") << SteamLocation::snap << DotaBuild::linuxNative;
    }
    void findsTheGameWhereverSteamLives()
    {
        QFETCH(SteamLocation, location);
        QFETCH(DotaBuild, build);
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString steam = home.installSteam(location);
        const QString game = home.installDota(steam, build);
        QVERIFY(!game.isEmpty());
        Install install(dir.path());
        GsiService service = install.service(homePlatform(home.home()));
        // A failed search becomes an empty string here, which cannot match because the game path
        // was checked to be non-empty above.
        QCOMPARE(test::waitFor(service.detectDotaInstallation()).value_or(QString()), game);
        QVERIFY(test::waitFor(service.validateDotaPath(game)));
    }

    void libraryListIsFollowed()
    {
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString steam = home.installSteam(SteamLocation::xdgData);
        const QString missing = dir.path() + QStringLiteral("/unplugged-drive/SteamLibrary");
        const QString library = dir.path() + QStringLiteral("/Spiele für Jürgen/SteamLibrary");
        // The order of the list is the point: Steam's own folder comes first and holds only an
        // incomplete game folder, the second entry is never created, and the game is in the third.
        // The search has to get past both, and read a path with spaces and non-ASCII letters.
        QVERIFY(home.writeLibraryFolders(steam, { steam, missing, library }));
        const QString game = home.installDota(library);
        QVERIFY(!game.isEmpty());
        // A game folder without its executable is not an installation.
        QVERIFY(QDir().mkpath(steam + QStringLiteral("/steamapps/common/dota 2 beta/game/dota")));
        Install install(dir.path());
        GsiService service = install.service(homePlatform(home.home()));
        QCOMPARE(test::waitFor(service.detectDotaInstallation()).value_or(QString()), game);
        QVERIFY(!test::waitFor(service.validateDotaPath(steam + QStringLiteral("/steamapps/common/dota 2 beta"))));
    }

    void unreadableLibraryListStillTriesSteamItself()
    {
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString steam = home.installSteam(SteamLocation::dotSteamSteam);
        // The byte 0xFF never occurs in valid UTF-8, so the list cannot be decoded as text. The
        // game sits in the Steam folder itself and must still be found.
        QVERIFY(home.writeRawLibraryFolders(steam, "\"path\" \"/x\xFF\""));
        const QString game = home.installDota(steam);
        Install install(dir.path());
        GsiService service = install.service(homePlatform(home.home()));
        QCOMPARE(test::waitFor(service.detectDotaInstallation()).value_or(QString()), game);
        TempDir empty;
        // A second service over a home without Steam. Setup must report the missing game through
        // its result, not by throwing.
        GsiService nothing = install.service(homePlatform(empty.path()));
        QVERIFY(!test::waitFor(nothing.detectDotaInstallation()));
        QCOMPARE(test::waitFor(nothing.performGsiSetup()).errorMessage.value_or(QString()),
            QStringLiteral("Dota 2 installation not found."));
    }

    void newInstallWritesItsTokenIntoTheCfg()
    {
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString game = home.installDota(home.installSteam(SteamLocation::xdgData));
        Install install(dir.path());
        QVERIFY(install.open());
        GsiService service = install.service(homePlatform(home.home()));
        const GsiResult result = test::waitFor(service.performGsiSetup());
        QVERIFY2(result.success, qPrintable(result.errorMessage.value_or(QString())));
        QCOMPARE(result.dotaPath.value_or(QString()), game);
        const QString file
            = game + QStringLiteral("/game/dota/cfg/gamestate_integration/gamestate_integration_quorvalis.cfg");
        QCOMPARE(result.configPath.value_or(QString()), file);
        const std::optional<QString> stored = install.storage.gsiAuthToken();
        QVERIFY(stored);
        QCOMPARE(stored->size(), 43);
        // Compares the whole file, so the stored token and the current port must both be in it and
        // nothing else may differ.
        QCOMPARE(readAll(file), GsiConstants::gsiConfigContentFor(*stored, CoachPorts::current().gsi).toUtf8());
        QVERIFY(!QFile::exists(file + QStringLiteral(".quorvalis-tmp")));

        // The next launch finds its own token and leaves the file alone,
        // whatever port it names.
        test::waitFor(install.storage.markGsiConfigured(file, game));
        const QByteArray before = readAll(file);
        // Port 19160 differs from the one in the file, yet the matching token alone decides: the
        // stored token is returned and the file keeps its old port, as the last two checks
        // confirm.
        QCOMPARE(test::waitFor(service.prepareAuthForCoachLaunch(19160)).value_or(QString()), *stored);
        QCOMPARE(readAll(file), before);
        QVERIFY(test::waitFor(service.gsiConfigTargetsPort(game, CoachPorts::current().gsi)));
        QVERIFY(!test::waitFor(service.gsiConfigTargetsPort(game, 19160)));
    }

    // The token at launch, per file: returned token, whether the file was
    // rewritten for the launch's port.
    void tokenAtLaunch_data()
    {
        QTest::addColumn<QString>("fileToken");
        QTest::addColumn<bool>("dotaRunning");
        QTest::addColumn<qint64>("padding");
        QTest::addColumn<bool>("provisioned");
        QTest::addColumn<bool>("rewritten");
        QTest::addRow("another token, game closed") << "other-token-0123456789" << false << qint64(0) << true << true;
        QTest::addRow("empty token, game closed") << "" << false << qint64(0) << true << true;
        // While the game runs the file must stay as it is, and no token is returned, because the
        // one in the file is not this install's.
        QTest::addRow("another token, game running") << "other-token-0123456789" << true << qint64(0) << false << false;
        // 64 KiB is 65536 bytes, so 70000 bytes of padding exceed the limit on their own. The
        // token is the same as in the first row, which leaves the size as the only difference.
        QTest::addRow("file over 64 KiB") << "other-token-0123456789" << false << qint64(70000) << false << false;
    }
    void tokenAtLaunch()
    {
        QFETCH(QString, fileToken);
        QFETCH(bool, dotaRunning);
        QFETCH(qint64, padding);
        QFETCH(bool, provisioned);
        QFETCH(bool, rewritten);
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString game = home.installDota(home.installSteam(SteamLocation::xdgData));
        const QString folder = GsiService::configFolderFor(game);
        const QString file = GsiService::configFileFor(game);
        QVERIFY(QDir().mkpath(folder));
        // The old file names port 19151 while the launch below asks for 19163, so a rewrite shows
        // in the port as well as in the token. The padding follows the closing brace and leaves
        // the settings themselves unchanged.
        const QByteArray old = "\"Dota 2 Integration Configuration\"\n{\n    \"uri\" \"http://localhost:19151/\"\n"
                               "    \"auth\"\n    {\n        \"token\" \""
            + fileToken.toUtf8() + "\"\n    }\n}\n" + QByteArray(padding, ' ');
        QVERIFY(writeAll(file, old));
        Install install(dir.path());
        QVERIFY(install.open());
        // Without this record the launch would return no token whatever the file holds, as
        // notConfiguredGivesNoToken shows.
        test::waitFor(install.storage.markGsiConfigured(file, game));
        GsiService service = install.service(homePlatform(home.home()), dotaRunning);
        const std::optional<QString> token = test::waitFor(service.prepareAuthForCoachLaunch(19163));
        QCOMPARE(token.has_value(), provisioned);
        if (provisioned)
            QCOMPARE(*token, install.storage.gsiAuthToken().value_or(QString()));
        QCOMPARE(readAll(file) != old, rewritten);
        // Reading the token is sound here because each row that expects a rewrite also expects a
        // token, and its presence was checked above.
        if (rewritten)
            QCOMPARE(readAll(file), GsiConstants::gsiConfigContentFor(*token, 19163).toUtf8());
    }

    // The storage is open but was never marked as configured, so the launch gets no token.
    void notConfiguredGivesNoToken()
    {
        TempDir dir;
        Install install(dir.path());
        QVERIFY(install.open());
        GsiService service = install.service();
        QVERIFY(!test::waitFor(service.prepareAuthForCoachLaunch(19151)));
    }

    // Each case must change no byte outside the cfg it is allowed to write.
    void writesNothingItShouldNot()
    {
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString steam = home.installSteam(SteamLocation::xdgData);
        const QString outside = dir.path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeAll(outside + QStringLiteral("/precious.txt"), "keep me"));
        Install install(dir.path());
        QVERIFY(install.open());
        GsiService service = install.service(homePlatform(home.home()));

        // A folder that is not an installation gets no folders made in it.
        const QString picked = dir.path() + QStringLiteral("/home/Documents");
        QVERIFY(QDir().mkpath(picked));
        // Taken after the picked folder is made, so that the folder itself belongs to the expected
        // state and only additions by the service would show.
        auto before = snapshot(dir.path() + QStringLiteral("/home"));
        QVERIFY(!test::waitFor(service.createGsiConfig(picked)).success);
        QCOMPARE(snapshot(dir.path() + QStringLiteral("/home")), before);

        // A planted link at the temporary name is removed, never written through.
        const QString game = home.installDota(steam);
        QVERIFY(QDir().mkpath(GsiService::configFolderFor(game)));
        const QString file = GsiService::configFileFor(game);
        // Opening the temporary name for writing would follow this link and overwrite
        // precious.txt. The checks below need that file intact and a regular file, not the link,
        // under the final name.
        QVERIFY(QFile::link(outside + QStringLiteral("/precious.txt"), file + QStringLiteral(".quorvalis-tmp")));
        QVERIFY(test::waitFor(service.createGsiConfig(game)).success);
        QCOMPARE(readAll(outside + QStringLiteral("/precious.txt")), QByteArray("keep me"));
        QVERIFY(!QFileInfo(file).isSymLink());

        // A gamestate_integration folder that leads outside cfg is refused.
        const QString other = home.installDota(dir.path() + QStringLiteral("/lib2"));
        // The configuration folder itself is the link, so a cfg written by its normal path would
        // land in the outside folder. The snapshot taken next would reveal it.
        QVERIFY(QFile::link(outside, GsiService::configFolderFor(other)));
        const auto outsideBefore = snapshot(outside);
        const GsiResult refused = test::waitFor(service.createGsiConfig(other));
        QVERIFY(!refused.success);
        QVERIFY(refused.errorMessage->startsWith(QStringLiteral("Error creating GSI config: ")));
        QCOMPARE(snapshot(outside), outsideBefore);

        // A replace that fails leaves the old file and no temporary behind.
        const QString blocked = home.installDota(dir.path() + QStringLiteral("/lib3"));
        // Puts a non-empty folder where the cfg belongs. A file cannot be renamed over it, so the
        // write fails at the final replace, when a temporary file may already exist.
        QVERIFY(QDir().mkpath(GsiService::configFileFor(blocked) + QStringLiteral("/not-empty")));
        QVERIFY(!test::waitFor(service.createGsiConfig(blocked)).success);
        QVERIFY(!QFile::exists(GsiService::configFileFor(blocked) + QStringLiteral(".quorvalis-tmp")));
    }

    void portTargetIsTheExactUri()
    {
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString game = home.installDota(home.installSteam(SteamLocation::xdgData));
        QVERIFY(QDir().mkpath(GsiService::configFolderFor(game)));
        QVERIFY(writeAll(
            GsiService::configFileFor(game), "\"uri\" \"http://127.0.0.1:19151/\" \"x\" \"localhost:191510/\""));
        Install install(dir.path());
        GsiService service = install.service();
        QVERIFY(!test::waitFor(service.gsiConfigTargetsPort(game, 19151)));
        QVERIFY(test::waitFor(service.gsiConfigTargetsPort(game, 191510)));
    }
};

// Runs with a core application only: the asynchronous calls get an event loop, and no display is
// needed.
QTEST_GUILESS_MAIN(TestGsiService)
#include "tst_gsi_service.moc"
