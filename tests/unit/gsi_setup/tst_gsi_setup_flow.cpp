// The set-up screen's dialog chain over the real set-up provider (game
// folders in a temporary home, the real store, the provider's pauses on the
// manual clock) and a scripted folder picker: which dialogs open, in order,
// what they say, where the screen goes, and the busy line under the header.

#include "core/navigation/router.h"
#include "core/services/gsi/steam_locations.h"
#include "core/services/storage/storage_service.h"
#include "presentation/providers/gsi_setup_provider.h"
#include "presentation/screens/gsi_setup/folder_picker.h"
#include "presentation/screens/gsi_setup/gsi_setup_flow.h"
#include "support/fake_steam/fake_steam.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace std::chrono_literals;
using Dialog = GsiSetupFlow::Dialog;
using State = GsiSetupProvider::GsiSetupState;

namespace {

// Answers each pick with the next scripted folder; "cancel" (or a spent
// script) is a cancelled dialog.
class ScriptedPicker : public FolderPicker
{
public:
    // Taken from the front, one for each pick. Tests check that none is left over, which shows
    // that the expected picks really happened.
    QStringList answers;
    QStringList titles;
    QStringList startFolders;

    QCoro::Task<std::optional<QString>> pickFolder(QString title, QString startFolder) override
    {
        // Noted before the answer is chosen, so cancelled picks are counted as well.
        titles << title;
        startFolders << startFolder;
        const QString answer = answers.isEmpty() ? QStringLiteral("cancel") : answers.takeFirst();
        if (answer == u"cancel")
            co_return std::nullopt;
        co_return answer;
    }
};

// Decides what detection will meet in the temporary home, and with it which dialog follows the
// first press: success, not found or setup incomplete.
enum class Install {
    // A Steam library with the game that detection finds.
    detected,
    // Nothing to find.
    none,
    // Found, but its cfg folder holds a file where the set-up's folder goes:
    // the file cannot be written.
    unwritable,
};

// Real parts joined around one temporary folder. Members are destroyed in reverse order: the
// folder comes first because the home and the store live in it, and the flow comes after the
// provider, router and picker it points at.
struct Fixture
{
    // Folders are laid out first, then the provider gets its services, then the router goes to the
    // set-up screen, and the flow is made last, so it starts on the route it is meant to leave.
    Fixture(Install install, bool openStore)
        : home(dir.path() + QStringLiteral("/home"))
        , storage(dir.path() + QStringLiteral("/support"), clock, nullptr)
        , router([](const QString &path) {
            // With these inputs the router leaves the flow's routes as they are, so the location
            // in the tests is the one the flow asked for.
            RedirectInputs in;
            in.path = path;
            in.authInitializing = true;
            return in;
        })
    {
        // Left closed, the store cannot record the set-up, although the cfg file can still be
        // written.
        if (openStore)
            test::waitFor(storage.initialize());
        // Stays empty for Install::none.
        if (install != Install::none)
            detectedGame = home.installDota(home.installSteam(SteamLocation::xdgData));
        if (install == Install::unwritable) {
            // A plain file with the name of the folder the set-up wants to create, so creating
            // that folder fails. This works whatever rights the test runs with, unlike a read-only
            // folder.
            QFile blocker(detectedGame + QStringLiteral("/game/dota/cfg/gamestate_integration"));
            // Opening a file does not create its parent folders, so they have to exist before the
            // open below.
            QDir().mkpath(detectedGame + QStringLiteral("/game/dota/cfg"));
            blocker.open(QIODevice::WriteOnly);
        }
        // A complete game outside the home that detection searches. It exists in every fixture,
        // but is reached only when a test picks it.
        pickedGame = home.installDota(dir.path() + QStringLiteral("/games"), DotaBuild::windows);
        wrongFolder = dir.path() + QStringLiteral("/home/Downloads");
        // The folder exists and is empty, so it is refused for what it lacks and not because it is
        // missing.
        QDir().mkpath(wrongFolder);
        GsiService::Platform platform;
        // Searches the temporary home only, so a Steam installed on the machine that runs the
        // tests cannot change the result. The path is copied into the callback.
        platform.linuxSteamFolders = [h = home.home()] { return linuxSteamFolders({ h, QString() }); };
        platform.alternativeDotaFolders = [] { return QStringList(); };
        // The provider gets the manual clock, so its pauses pass only when a test advances it.
        provider.setServices(
            &storage, []() -> QCoro::Task<bool> { co_return false; }, &clock, platform);
        router.go(QStringLiteral("/gsi-setup"));
        flow = std::make_unique<GsiSetupFlow>(GsiSetupFlow::Collaborators { &provider, &router });
        flow->setFolderPicker(&picker);
        // The flow is the context object as well as the sender, so the connection ends with it
        // when a test destroys the flow.
        QObject::connect(flow.get(), &GsiSetupFlow::changed, flow.get(), [this] {
            // A title is added when a dialog opens, not at each notification. Not found, none and
            // not found again gives two entries; two notifications with the same dialog open give
            // one.
            if (flow->dialog() != shown && flow->dialog() != Dialog::none)
                opened << flow->dialogTitle();
            shown = flow->dialog();
        });
    }

    // Moves virtual time on until the screen shows a dialog again.
    bool settle()
    {
        // At most 100 steps of 100 ms, ten virtual seconds. Events run before each step, so that a
        // wait begun by them is in place when the time moves. With a dialog already open nothing
        // advances.
        for (int i = 0; i < 100 && flow->dialog() == Dialog::none; ++i) {
            QCoreApplication::processEvents();
            clock.advance(100ms);
        }
        // False means that no dialog came within that time.
        return flow->dialog() != Dialog::none;
    }

    // Test rows are made before any Fixture exists, so they name a folder by a word and it is
    // looked up here. Other words, "cancel" among them, go through unchanged.
    QString pickFor(const QString &token) const
    {
        if (token == u"valid")
            return pickedGame;
        if (token == u"wrong")
            return wrongFolder;
        return token;
    }

    TempDir dir;
    FakeSteamHome home;
    ManualClock clock;
    StorageService storage;
    Router router;
    GsiSetupProvider provider;
    ScriptedPicker picker;
    std::unique_ptr<GsiSetupFlow> flow;
    QString detectedGame;
    QString pickedGame;
    QString wrongFolder;
    QStringList opened;
    // Holds Dialog::none between two dialogs as well, which is what lets the same dialog count
    // again when it reopens.
    Dialog shown = Dialog::none;
};

const QString kAllow = QStringLiteral("Allow file access");
const QString kNotFound = QStringLiteral("Dota 2 not found");
const QString kIncomplete = QStringLiteral("Setup did not finish");
const QString kInvalid = QStringLiteral("Not a Dota 2 folder");
const QString kConnected = QStringLiteral("Dota 2 is connected");

} // namespace

class TestGsiSetupFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Presses: "p" the dialog's primary button, "s" its "Try again".
    void sequences_data()
    {
        // Each row is a whole path through the chain: what is installed, what the picker answers,
        // which buttons are pressed, and then the titles seen and the route reached. An empty
        // lastMessage means that the message is not checked.
        QTest::addColumn<Install>("install");
        QTest::addColumn<bool>("storeOpen");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QStringList>("dialogs");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("lastMessage");

        const QString profile = QStringLiteral("/performance-profile");
        const QString here = QStringLiteral("/gsi-setup");
        // The first press allows access and detection succeeds; the second confirms the success
        // dialog, and only that leaves the screen.
        QTest::addRow("detected, confirmed") << Install::detected << true << QStringList() << "pp"
                                             << QStringList { kAllow, kConnected } << profile << QString();
        QTest::addRow("not detected, a valid folder picked")
            << Install::none << true << QStringList { "valid" } << "ppp"
            << QStringList { kAllow, kNotFound, kConnected } << profile << QString();
        // Cancelling reopens the dialog the picker was started from, so its title appears twice
        // and the route stays.
        QTest::addRow("not detected, the picker cancelled")
            << Install::none << true << QStringList { "cancel" } << "pp" << QStringList { kAllow, kNotFound, kNotFound }
            << here
            << "Quorvalis could not find your Dota 2 folder. Select it yourself, or check that Dota 2 is installed "
               "through Steam.";
        // "Try again" searches anew without asking for a folder; nothing has changed on disk, so
        // the same dialog returns.
        QTest::addRow("not detected, tried again") << Install::none << true << QStringList() << "ps"
                                                   << QStringList { kAllow, kNotFound, kNotFound } << here << QString();
        QTest::addRow("a wrong folder, then select again")
            << Install::none << true << QStringList { "wrong", "valid" } << "pppp"
            << QStringList { kAllow, kNotFound, kInvalid, kConnected } << profile << QString();
        // A cancel after a wrong folder goes back to "not found", not to the "wrong folder"
        // dialog, so that "Try again" is on offer once more.
        QTest::addRow("a wrong folder, then cancelled")
            << Install::none << true << QStringList { "wrong", "cancel" } << "ppp"
            << QStringList { kAllow, kNotFound, kInvalid, kNotFound } << here << QString();
        // The game is found, so the failure comes from writing and gets a dialog other than "not
        // found".
        QTest::addRow("the file cannot be written")
            << Install::unwritable << true << QStringList() << "p" << QStringList { kAllow, kIncomplete } << here
            << "Error creating GSI config: cannot create the gamestate_integration folder";
        QTest::addRow("the file cannot be written, a cancelled pick goes back to it")
            << Install::unwritable << true << QStringList { "cancel" } << "pp"
            << QStringList { kAllow, kIncomplete, kIncomplete } << here
            << "Error creating GSI config: cannot create the gamestate_integration folder";
        // The picked game has no blocking file, so the set-up completes there although the
        // detected one stays unwritable.
        QTest::addRow("the file cannot be written, a good folder picked")
            << Install::unwritable << true << QStringList { "valid" } << "ppp"
            << QStringList { kAllow, kIncomplete, kConnected } << profile << QString();
        // The file is written, so success shows first. Recording happens when that dialog is
        // confirmed, and its failure opens a third dialog in place of leaving the screen.
        QTest::addRow("the set-up cannot be recorded")
            << Install::detected << false << QStringList() << "pp" << QStringList { kAllow, kConnected, kIncomplete }
            << here << "Could not save the GSI setup.";
    }
    void sequences()
    {
        QFETCH(Install, install);
        QFETCH(bool, storeOpen);
        QFETCH(QStringList, picks);
        QFETCH(QString, presses);
        QFETCH(QStringList, dialogs);
        QFETCH(QString, location);
        QFETCH(QString, lastMessage);

        Fixture f(install, storeOpen);
        for (const QString &pick : picks)
            f.picker.answers << f.pickFor(pick);
        f.flow->start();
        // Starting only asks for permission; nothing has been searched yet.
        QCOMPARE(f.provider.state(), State::permissionRequired);
        for (const QChar press : presses) {
            // A press without a dialog would test nothing. The message lists the dialogs seen so
            // far, to show where the chain broke off.
            QVERIFY2(f.flow->dialog() != Dialog::none, qPrintable(f.opened.join(u',')));
            if (press == u'p')
                f.flow->primaryPressed();
            else
                f.flow->secondaryPressed();
            // Stops once the screen has been left, since no dialog will follow, or when none
            // appears in time; the comparisons below then show the difference.
            if (f.router.location() != u"/gsi-setup" || !f.settle())
                break;
        }
        // Two more virtual seconds, so that a late extra dialog or a late change of route would
        // still be caught.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            f.clock.advance(100ms);
        }
        QCOMPARE(f.opened, dialogs);
        QCOMPARE(f.router.location(), location);
        if (!lastMessage.isEmpty())
            QCOMPARE(f.flow->dialogMessage(), lastMessage);
        // Each scripted pick was asked for, every time with the same title.
        QVERIFY(f.picker.answers.isEmpty());
        // Needed beside the check for leftover answers: a pick beyond the script is answered as a
        // cancel and would go unnoticed without the count.
        QCOMPARE(f.picker.titles.size(), picks.size());
        for (const QString &title : std::as_const(f.picker.titles))
            QCOMPARE(title, QStringLiteral("Select your Dota 2 folder"));
        if (location == u"/performance-profile") {
            QVERIFY(f.storage.isGsiConfigured());
            // The recorded path must lead to a file that exists; a missing path becomes an empty
            // name, which fails.
            QVERIFY(QFile::exists(f.storage.gsiConfigPath().value_or(QString())));
        } else {
            // The row with the closed store is settled by the first half, so the store is not
            // asked for a setting it never loaded.
            QVERIFY(!f.storage.isInitialized() || !f.storage.isGsiConfigured());
        }
    }

    // Both failure dialogs offer the same way on; the other dialogs one
    // button each.
    void failureDialogsOfferRetryAndThePicker()
    {
        Fixture f(Install::unwritable, true);
        f.flow->start();
        QCOMPARE(f.flow->primaryText(), QStringLiteral("Allow"));
        // An empty text means that the dialog has no second button.
        QCOMPARE(f.flow->secondaryText(), QString());
        QCOMPARE(f.flow->dialogIcon(), QStringLiteral("folder-open"));
        f.flow->primaryPressed();
        QVERIFY(f.settle());
        QCOMPARE(f.flow->dialog(), Dialog::setupIncomplete);
        QCOMPARE(f.flow->primaryText(), QStringLiteral("Select folder"));
        QCOMPARE(f.flow->secondaryText(), QStringLiteral("Try again"));
        QCOMPARE(f.flow->dialogIcon(), QStringLiteral("error-outline-rounded"));
        // The script may be filled this late, because the picker reads it only when the next press
        // asks.
        f.picker.answers << f.wrongFolder;
        f.flow->primaryPressed();
        QVERIFY(f.settle());
        QCOMPARE(f.flow->dialog(), Dialog::invalidPath);
        QCOMPARE(f.flow->dialogMessage(),
            QStringLiteral("That folder is not a Dota 2 installation. Select the \"dota 2 beta\" folder."));
        QCOMPARE(f.flow->primaryText(), QStringLiteral("Select again"));
        QCOMPARE(f.flow->secondaryText(), QString());
        // "Try again" is not on this dialog: pressing it does nothing.
        f.flow->secondaryPressed();
        QCOMPARE(f.flow->dialog(), Dialog::invalidPath);
        // The wrong folder was left as it was.
        QVERIFY(QDir(f.wrongFolder).isEmpty());
    }

    // The busy line follows the provider's steps and goes when a dialog
    // opens; a second press of the same button starts nothing.
    void loaderFollowsTheProvider()
    {
        Fixture f(Install::detected, true);
        // Counts notifications that arrive in the searching state, so a second search started by
        // the second press would make it two.
        int searches = 0;
        QObject::connect(&f.provider, &GsiSetupProvider::changed, &f.provider,
            [&] { searches += f.provider.state() == State::searching ? 1 : 0; });
        f.flow->start();
        QVERIFY(!f.flow->busy());
        f.flow->primaryPressed();
        // Pressed again before any event has run, as a fast double click would do.
        f.flow->primaryPressed();
        QCoreApplication::processEvents();
        QCOMPARE(f.flow->loaderLabel(), QStringLiteral("Looking for Dota 2"));
        QVERIFY(f.flow->busy());
        // The three steps last 500, 300 and 300 ms, 1.1 s together. The clock is moved to the end
        // of each, and the events then let the provider go on to the next label.
        f.clock.advance(500ms);
        QCoreApplication::processEvents();
        QCOMPARE(f.flow->loaderLabel(), QStringLiteral("Writing the configuration file"));
        f.clock.advance(300ms);
        QCoreApplication::processEvents();
        QCOMPARE(f.flow->loaderLabel(), QStringLiteral("Checking the setup"));
        // The last step is still running, so its result must not be shown early.
        QCOMPARE(f.flow->dialog(), Dialog::none);
        f.clock.advance(300ms);
        QCoreApplication::processEvents();
        QCOMPARE(f.flow->loaderLabel(), QString());
        QVERIFY(!f.flow->busy());
        QCOMPARE(f.flow->dialog(), Dialog::success);
        QCOMPARE(searches, 1);
    }

    // The player left while the provider worked: its result opens nothing
    // and moves the app nowhere.
    void resultsAfterTheScreenClosedAreIgnored()
    {
        Fixture f(Install::detected, true);
        f.flow->start();
        f.flow->primaryPressed();
        QCoreApplication::processEvents();
        // The provider is now in its first pause. Destroying the flow here must not stop the
        // provider, only cut it off from the screen.
        f.flow.reset();
        // Two seconds, more than the 1.1 s the steps need, so the provider certainly gets to its
        // end.
        for (int i = 0; i < 20; ++i) {
            f.clock.advance(100ms);
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.provider.state(), State::success);
        QCOMPARE(f.router.location(), QStringLiteral("/gsi-setup"));
        // The provider reached success, but nobody confirmed it, and it is the confirmation that
        // records the set-up.
        QVERIFY(!f.storage.isGsiConfigured());
    }

    // The view's picker: the dialog's answer, whatever form it takes, and
    // only one pick at a time.
    // The picker opens where the game is likely to be: the first Steam
    // library found, else the home folder, never the working directory.
    void pickerOpensAtTheFirstSteamLibrary()
    {
        // The unwritable home contains a Steam library, the other none. Both lead to a dialog
        // whose primary button opens the picker, so the same two presses serve for both.
        for (const Install install : { Install::unwritable, Install::none }) {
            Fixture f(install, true);
            f.flow->start();
            f.flow->primaryPressed(); // Allow
            QVERIFY(f.settle());
            f.flow->primaryPressed(); // Select folder; the scripted picker cancels
            QVERIFY(f.settle());
            QCOMPARE(f.picker.startFolders.size(), 1);
            QString steam;
            // Works out the expected folder from the same ordered list: the first entry that
            // exists as a folder.
            for (const QString &folder : linuxSteamFolders({ f.home.home(), QString() })) {
                if (steam.isEmpty() && QFileInfo(folder).isDir())
                    steam = folder;
            }
            // The fallback is the home folder of the account running the test, not the temporary
            // home of the fixture.
            QCOMPARE(f.picker.startFolders.first(), install == Install::none ? QDir::homePath() : steam);
            QVERIFY(f.picker.startFolders.first() != QDir::currentPath());
        }
    }

    // The first candidate that exists and is a folder wins. A missing path, a plain file and an
    // empty text are passed over in turn before the library is taken.
    void startFolderRule()
    {
        TempDir dir;
        const QString library = dir.path() + QStringLiteral("/library");
        const QString file = dir.path() + QStringLiteral("/file");
        QVERIFY(QDir().mkpath(library));
        QFile(file).open(QIODevice::WriteOnly);
        // Returned as given, so the fallback does not have to exist.
        const QString home = QStringLiteral("/home/player");
        QCOMPARE(folderPickerStartFolder({}, home), home);
        QCOMPARE(
            folderPickerStartFolder({ dir.path() + QStringLiteral("/gone"), file, QString(), library }, home), library);
        // Candidates that are all unusable count the same as having none.
        QCOMPARE(folderPickerStartFolder({ dir.path() + QStringLiteral("/gone") }, home), home);
    }

    void dialogPickerAnswers_data()
    {
        // Two words have a meaning for the test: "reject" as an answer closes the dialog, and
        // "none" as the expected value stands for no folder.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        // The file URL has to come back as a plain path with its spaces intact.
        QTest::addRow("a local folder") << "file:///home/p/Steam Library/dota 2 beta"
                                        << "/home/p/Steam Library/dota 2 beta";
        QTest::addRow("cancelled") << "reject"
                                   << "none";
        // A remote address has no local path, so it counts as no choice.
        QTest::addRow("not a local folder") << "https://example.invalid/dota"
                                            << "none";
        QTest::addRow("an empty answer") << ""
                                         << "none";
    }
    void dialogPickerAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        DialogFolderPicker picker;
        QStringList requests;
        QList<QUrl> starts;
        // Delivered directly within the same thread, so both lists are filled as soon as the pick
        // has started.
        connect(&picker, &DialogFolderPicker::openRequested, &picker, [&](const QString &title, const QUrl &start) {
            requests << title;
            starts << start;
        });
        // An answer while nobody is waiting has to be dropped. If it were kept, the pick below
        // would finish at once with "/early" and waiting() would be false.
        picker.accept(QUrl::fromLocalFile(QStringLiteral("/early")));
        auto pick = startTask(picker.pickFolder(QStringLiteral("Select your Dota 2 folder"), QStringLiteral("/start")));
        QCOMPARE(requests, QStringList { QStringLiteral("Select your Dota 2 folder") });
        QCOMPARE(starts, QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/start")) });
        QVERIFY(picker.waiting());
        // While the first pick is open, a second one ends without a folder and opens no other
        // dialog, so the single answer below goes to the first.
        auto second = startTask(picker.pickFolder(QStringLiteral("again"), QStringLiteral("/start")));
        QTRY_VERIFY(second->done);
        QVERIFY(!second->value->has_value());
        QCOMPARE(requests.size(), 1);
        if (answer == u"reject")
            picker.reject();
        else
            picker.accept(QUrl(answer));
        // The waiting coroutine resumes through the event loop, so the result is waited for and
        // not read straight after the answer.
        QTRY_VERIFY(pick->done);
        // The picker is free again after each kind of answer, including those that gave no folder;
        // otherwise the next pick would be turned away.
        QVERIFY(!picker.waiting());
        QCOMPARE(pick->value->value_or(QStringLiteral("none")), expected);
    }
};

QTEST_GUILESS_MAIN(TestGsiSetupFlow)
#include "tst_gsi_setup_flow.moc"
