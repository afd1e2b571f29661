// The set-up flow over real folders and the real store, its pauses on the
// manual clock: the states the screen sees, in order, and what is recorded.

#include "core/services/gsi/steam_locations.h"
#include "core/services/storage/storage_service.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "support/fake_steam/fake_steam.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;
using State = GsiSetupProvider::GsiSetupState;

namespace {

// Runs the set-up provider step by step and compares the exact list of states it passes through.
// Each test lays out a fake Steam home, builds a Flow over it and hands the provider's coroutines
// to drive(), which alternates event processing with steps of the manual clock, so no real time is
// waited for. Every changed signal appends the current state to seen, and the tests clear that
// list between phases to compare one phase at a time. The store is read directly afterwards,
// because confirming a success empties the provider.
struct Flow
{
    Flow(const QString &folder, const QString &home, bool openStore = true)
        : storage(folder + QStringLiteral("/support"), clock, nullptr)
    {
        if (openStore)
            test::waitFor(storage.initialize());
        // Steam folders are derived from the test's home and the alternative list is empty, so
        // what detection finds depends on what FakeSteamHome laid out.
        GsiService::Platform platform;
        platform.linuxSteamFolders = [home] { return linuxSteamFolders({ home, QString() }); };
        platform.alternativeDotaFolders = [] { return QStringList(); };
        provider.setServices(
            &storage, []() -> QCoro::Task<bool> { co_return false; }, &clock, platform);
        // A state is added per signal without comparing it to the last one, so a repeated
        // notification shows up as a duplicate and fails the list comparisons.
        QObject::connect(&provider, &GsiSetupProvider::changed, &provider, [this] { seen << provider.state(); });
    }

    // Runs `task`, moving the manual clock on until it ends.
    template<typename T>
    std::shared_ptr<TaskOutcome<T>> drive(QCoro::Task<T> task)
    {
        auto outcome = startTask(std::move(task));
        // At most 100 turns of 100 ms, so 10 s of manual time. A task still waiting after that
        // comes back with done false instead of hanging the test.
        for (int i = 0; i < 100 && !outcome->done; ++i) {
            QCoreApplication::processEvents();
            clock.advance(100ms);
        }
        return outcome;
    }

    // The clock and the store are declared before the provider because it holds pointers to both;
    // members are destroyed in reverse order, so they outlive it.
    ManualClock clock;
    StorageService storage;
    GsiSetupProvider provider;
    QList<State> seen;
};

} // namespace

class TestGsiSetupProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detectionFailsThenAHandPickedFolderSucceeds()
    {
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        Flow flow(dir.path(), home.home());
        flow.provider.startSetup();
        QVERIFY(flow.drive(flow.provider.onPermissionGranted())->done);
        QCOMPARE(flow.seen, (QList<State> { State::permissionRequired, State::searching, State::error }));
        QCOMPARE(flow.provider.errorMessageText(), QStringLiteral("Dota 2 installation not found."));

        // The folder exists but holds no game, so the refusal is about its contents. Validating
        // emits no change, which leaves the earlier error on screen.
        const QString wrong = dir.path() + QStringLiteral("/home/Downloads");
        QVERIFY(QDir().mkpath(wrong));
        flow.seen.clear();
        QVERIFY(!*flow.drive(flow.provider.validateManualPath(wrong))->value);
        QVERIFY(flow.seen.isEmpty());

        const QString game = home.installDota(dir.path() + QStringLiteral("/games"), DotaBuild::windows);
        QVERIFY(*flow.drive(flow.provider.validateManualPath(game))->value);
        QVERIFY(flow.drive(flow.provider.setupWithManualPath(game))->done);
        QCOMPARE(flow.seen, (QList<State> { State::creatingConfig, State::verifying, State::success }));
        QCOMPARE(flow.provider.dotaPath().value_or(QString()), game);

        // Confirming writes to the store and then returns the provider to initial with its paths
        // cleared, so from here the paths can be read only from the store.
        flow.seen.clear();
        QVERIFY(*flow.drive(flow.provider.confirmSuccess())->value);
        QCOMPARE(flow.provider.state(), State::initial);
        QVERIFY(!flow.provider.dotaPath() && !flow.provider.configPath() && !flow.provider.errorMessage());
        QVERIFY(flow.storage.isGsiConfigured());
        QCOMPARE(flow.storage.dotaInstallPath().value_or(QString()), game);
        QCOMPARE(flow.storage.gsiConfigPath().value_or(QString()), GsiService::configFileFor(game));
        QVERIFY(flow.storage.getGsiSetupDate());
        // A second confirmation outside success changes nothing.
        flow.seen.clear();
        QVERIFY(!*flow.drive(flow.provider.confirmSuccess())->value);
        QVERIFY(flow.seen.isEmpty());
    }

    void detectedInstallGoesThroughEveryStep()
    {
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString game = home.installDota(home.installSteam(SteamLocation::xdgData));
        Flow flow(dir.path(), home.home());
        // Started without drive() so that the test can stop in the middle of the search; drive()
        // would run straight through to the end.
        auto run = startTask(flow.provider.onPermissionGranted());
        QCoreApplication::processEvents();
        QCOMPARE(flow.provider.state(), State::searching);
        // The searching state has to last longer than 499 ms, even though the game is already
        // there to be found.
        flow.clock.advance(499ms);
        QCoreApplication::processEvents();
        QCOMPARE(flow.provider.state(), State::searching);
        for (int i = 0; i < 100 && !run->done; ++i) {
            flow.clock.advance(100ms);
            QCoreApplication::processEvents();
        }
        QVERIFY(run->done);
        // permissionRequired is absent because startSetup() was not called.
        QCOMPARE(
            flow.seen, (QList<State> { State::searching, State::creatingConfig, State::verifying, State::success }));
        QCOMPARE(flow.provider.dotaPath().value_or(QString()), game);
    }

    // The store is not open (it could not be): nothing is recorded, so the
    // set-up is not done and the player is told.
    void confirmationWithoutAnOpenStoreFails()
    {
        TempDir dir;
        FakeSteamHome home(dir.path() + QStringLiteral("/home"));
        const QString game = home.installDota(home.installSteam(SteamLocation::xdgData));
        Flow flow(dir.path(), home.home(), false);
        // Writing the configuration does not need the store, so the flow still reaches success and
        // the failure appears only at the confirmation.
        QVERIFY(flow.drive(flow.provider.setupWithManualPath(game))->done);
        QCOMPARE(flow.provider.state(), State::success);
        QVERIFY(!*flow.drive(flow.provider.confirmSuccess())->value);
        QCOMPARE(flow.provider.state(), State::error);
        QCOMPARE(flow.provider.errorMessageText(), QStringLiteral("Could not save the GSI setup."));
        // A failed confirmation keeps both paths, unlike a successful one. The state has left
        // success, so confirming again is refused.
        QVERIFY(flow.provider.dotaPath() && flow.provider.configPath());
        QVERIFY(!*flow.drive(flow.provider.confirmSuccess())->value);
    }
};

QTEST_GUILESS_MAIN(TestGsiSetupProvider)
#include "tst_gsi_setup_provider.moc"
