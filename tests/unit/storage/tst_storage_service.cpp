/*
 * Checks StorageService against real files in temporary folders: what it answers, what it leaves
 * on disk and how it behaves when a read, a write or the lock fails. A typical test seeds boxes
 * through a bare BoxStore, initializes a service on the same folder, drives its coroutines to
 * completion with run() and then asks the getters. Where the stored form matters, the box is
 * opened again without the service or its log is read as raw bytes. Service and bare store take
 * turns on a folder: one is destroyed before the other opens it. RecordingReporter stands in for
 * telemetry, so a test can tell a reported failure from one that was merely swallowed or passed
 * on.
 */
#include "core/services/storage/box_exception.h"
#include "core/services/storage/box_signup_completion_store.h"
#include "core/services/storage/storage_lock_exception.h"
#include "core/services/storage/storage_service.h"
#include "core/services/telemetry/error_reporter.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cmath>
#include <functional>

#ifdef Q_OS_LINUX
#include <sys/resource.h>

#include <csignal>
#endif

using namespace quorvalis;
using quorvalis::test::ManualClock;
using quorvalis::test::TempDir;

namespace {

// Keeps reports in memory. Custom keys stay set until overwritten, as they are sticky state beside
// the reports, so a report has to copy the key it needs at the moment it is made.
class RecordingReporter final : public ErrorReporter
{
public:
    struct Report
    {
        QString error;
        QString reason;
        // An invalid QVariant when no "cache_key" was set before the report. The rows of
        // storageErrors_data rely on this: they expect QVariant() from calls that have no cache
        // key.
        QVariant cacheKey;
    };

    void setCustomKey(const QString &key, const QVariant &value) override { customKeys.insert(key, value); }
    // A QCoro task starts running when it is called, and nothing here suspends, so the report is
    // in the list by the time the call returns. Tests of plain, non-coroutine getters can
    // therefore check the list straight away.
    QCoro::Task<> recordError(const QString &error, const QString &, const QString &reason) override
    {
        reports.append({ error, reason, customKeys.value(QStringLiteral("cache_key")) });
        co_return;
    }

    QList<Report> reports;
    QVariantMap customKeys;
};

// Blocks the test until the coroutine has finished and hands back its result. For QCoro::Task<> T
// is void, and returning a void expression is allowed, so one template serves both kinds. An
// exception thrown in the task is expected to come out here, which the lock and write-failure
// tests depend on.
template<typename T>
T run(QCoro::Task<T> task)
{
    return quorvalis::test::waitFor(std::move(task));
}

// Builds the full reason text from a method name: "setUiScale" becomes "Box Storage Error -
// StorageService.setUiScale". The comparison is exact, so renaming an accessor or rewording the
// prefix in the service has to be matched here.
QString reasonFor(const char *method)
{
    return QStringLiteral("Box Storage Error - StorageService.") + QLatin1String(method);
}

// Writes boxes as an earlier run (or an older version) left them.
void seed(const QString &folder, const QString &box, const QList<std::pair<QString, BoxValue>> &entries)
{
    // The store lives only for this call, so the folder is free again when the service under test
    // opens it. Call this before initialize(), not while a service is holding the folder.
    BoxStore store(folder);
    store.openBox(box).putAll(entries);
}

using StorageCall = std::function<QCoro::Task<>(StorageService &)>;

} // namespace

// Lets a callable be a column of test data, so that storageErrors can fetch the call to make from
// its row. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(StorageCall)

class StorageServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added. Every test makes its own TempDir, so no test depends on files left by
    // another.
    void gettersAnswerDefaults_data();
    void gettersAnswerDefaults();
    void settersDoNothingBeforeInitialize();
    void valuesSurviveARestart();
    void storedUiScaleMustBeAPositiveNumber_data();
    void storedUiScaleMustBeAPositiveNumber();
    void hotkeyBindingsKeepOnlyRoleObjects();
    void unreadableHotkeyBindingsAreReported();
    void largeTextsArePreparedOffThisThread();
    void unreadableLargeCachedTextIsReported();
    void clearAuthSessionKeepsDistinctIdAndVolume_data();
    void clearAuthSessionKeepsDistinctIdAndVolume();
    void isGsiConfiguredNeedsTheFile();
    void saveAuthMetadataWithEmptyUidRemovesTheUid();
    void purgeLegacyAuthSecretsLeavesNoTraceInTheLog();
    void secondServiceIsRefusedTheLock();
    void signupCompletionStoreForwards();
    void storageErrors_data();
    void storageErrors();
};

// The same defaults are expected in both rows: a getter asked too early must answer just like one
// on an empty installation, so callers need not check isInitialized() first. Only the box
// accessors tell the two states apart.
void StorageServiceTest::gettersAnswerDefaults_data()
{
    QTest::addColumn<bool>("initialize");
    QTest::addRow("before initialize") << false;
    QTest::addRow("fresh installation") << true;
}

void StorageServiceTest::gettersAnswerDefaults()
{
    QFETCH(bool, initialize);
    TempDir dir;
    ManualClock clock;
    StorageService storage(dir.path(), clock, nullptr);
    if (initialize)
        run(storage.initialize());
    QCOMPARE(storage.isInitialized(), initialize);

    QCOMPARE(storage.gsiAuthToken(), std::nullopt);
    QVERIFY(!storage.isGsiConfigured());
    QCOMPARE(storage.gsiConfigPath(), std::nullopt);
    QCOMPARE(storage.getDotaInstallPath(), std::nullopt);
    QCOMPARE(storage.getGsiSetupDate(), std::nullopt);
    // Two of the switches are on by default, this one and matchLogAutoUpload. A missing entry must
    // therefore not simply be read as false.
    QVERIFY(storage.autoHideDuringMatches());
    QVERIFY(!storage.coachInBotLobbies());
    QVERIFY(storage.matchLogAutoUpload());
    QCOMPARE(storage.getHotkeyBindings(), std::nullopt);
    QCOMPARE(storage.uiScale(), std::nullopt);
    QCOMPARE(storage.getCachedString(QStringLiteral("posthog_distinct_id")), std::nullopt);
    QVERIFY(!storage.isWelcomeTourCompleted());
    QVERIFY(!storage.isWelcomeTourSessionEndSeen());
    QVERIFY(!storage.isWelcomeTourPausedAtSessionEnd());
    QCOMPARE(storage.welcomeTourMode(), std::nullopt);
    QVERIFY(!storage.isEulaAcceptedForSteamId(QStringLiteral("7656")));
    QVERIFY(!storage.isSignupCompleteForSteamId(QStringLiteral("7656")));
    QVERIFY(!storage.isTelemetrySelected());
    QCOMPARE(storage.getAuthSteamId(), std::nullopt);
    QCOMPARE(storage.getAuthFirebaseUid(), std::nullopt);
    QCOMPARE(storage.legacyAuthApiKey(), std::nullopt);
    QCOMPARE(storage.legacyAuthFirebaseToken(), std::nullopt);

    if (initialize) {
        QCOMPARE(storage.coachUpdaterBox().name(), QStringLiteral("coach_updater"));
        QCOMPARE(storage.updateGuardBox().name(), QStringLiteral("update_guard"));
        QCOMPARE(storage.updateSettingsBox().name(), QStringLiteral("update_settings"));
        // initialize() creates the log of each named box at once, even though nothing has been put
        // in it yet.
        for (const char *name : StorageService::kBoxNames)
            QVERIFY(QFile::exists(dir.filePath(QLatin1String(name) + QLatin1String(BoxStore::kLogExtension))));
    } else {
        // A box accessor returns the box itself and has no default to fall back on, so before
        // initialize() it throws where the other getters answer quietly.
        QVERIFY_THROWS_EXCEPTION(StorageNotInitializedException, storage.coachUpdaterBox());
        QVERIFY_THROWS_EXCEPTION(StorageNotInitializedException, storage.updateGuardBox());
        QVERIFY_THROWS_EXCEPTION(StorageNotInitializedException, storage.updateSettingsBox());
    }
}

void StorageServiceTest::settersDoNothingBeforeInitialize()
{
    TempDir dir;
    ManualClock clock;
    // Present to show that a setter called too early is not treated as an error: it returns
    // without a report. The sole sign to the caller is the false from setGsiAuthToken.
    RecordingReporter reporter;
    StorageService storage(dir.path(), clock, &reporter);

    QVERIFY(!run(storage.setGsiAuthToken(QStringLiteral("token"))));
    run(storage.markGsiConfigured(dir.filePath("gsi.cfg"), QStringLiteral("/dota")));
    run(storage.setAutoHideDuringMatches(false));
    run(storage.setUiScale(1.5));
    run(storage.cacheString(QStringLiteral("k"), QStringLiteral("v")));
    run(storage.clearCache());
    run(storage.acceptEulaForSteamId(QStringLiteral("7656")));
    run(storage.markSignupCompleteForSteamId(QStringLiteral("7656")));
    run(storage.setTelemetrySelected(true));
    run(storage.saveAuthMetadata(QStringLiteral("uid"), QStringLiteral("7656")));
    run(storage.purgeLegacyAuthSecrets());
    run(storage.clearAuthSession());

    // Still true although false was set above, so the value was not held in memory for a later
    // initialize() either.
    QVERIFY(storage.autoHideDuringMatches());
    QCOMPARE(storage.uiScale(), std::nullopt);
    QVERIFY(reporter.reports.isEmpty());
    // Not even the lock file: nothing was opened.
    QVERIFY(QDir(dir.path()).isEmpty());
}

void StorageServiceTest::valuesSurviveARestart()
{
    TempDir dir;
    ManualClock clock;
    const QString steamId = QStringLiteral("76561198000000001");
    {
        // The scope ends the first run. Its service must be gone before the bare store below, and
        // after that the second service, opens the same folder.
        StorageService storage(dir.path(), clock, nullptr);
        run(storage.initialize());
        QVERIFY(run(storage.setGsiAuthToken(QStringLiteral("gsi-token"))));
        run(storage.setAutoHideDuringMatches(false));
        run(storage.setCoachInBotLobbies(true));
        run(storage.setMatchLogAutoUpload(false));
        run(storage.setUiScale(1.25));
        run(storage.cacheString(QStringLiteral("mentor_volume"), QStringLiteral("80")));
        run(storage.setWelcomeTourCompleted(true));
        run(storage.setWelcomeTourMode(QStringLiteral("mini")));
        run(storage.acceptEulaForSteamId(steamId));
        // Has to be ignored. Written, it would add a fourth key with nothing after
        // "eula_accepted_", and the key list below holds exactly three.
        run(storage.acceptEulaForSteamId(QString()));
        run(storage.markSignupCompleteForSteamId(steamId));
        run(storage.setTelemetrySelected(true));
        run(storage.saveAuthMetadata(QStringLiteral("uid-1"), steamId));
        storage.coachUpdaterBox().put(QStringLiteral("installed_version"), QStringLiteral("1.9.0"));
    }
    {
        // An empty Steam id is never written.
        BoxStore store(dir.path());
        QCOMPARE(store.openBox(QStringLiteral("eula_box")).keys(),
            (QStringList { "eula_accepted_" + steamId, "signup_complete_" + steamId, "telemetry_selected" }));
    }
    // A new object with nothing in memory, so the values below can come only from the logs on
    // disk. Most of them differ from the defaults (auto-hide false, upload false, coach true),
    // which keeps a lost value from passing as a stored one.
    StorageService storage(dir.path(), clock, nullptr);
    run(storage.initialize());
    QCOMPARE(storage.gsiAuthToken(), QStringLiteral("gsi-token"));
    QVERIFY(!storage.autoHideDuringMatches());
    QVERIFY(storage.coachInBotLobbies());
    QVERIFY(!storage.matchLogAutoUpload());
    QCOMPARE(storage.uiScale(), 1.25);
    QCOMPARE(storage.getCachedString(QStringLiteral("mentor_volume")), QStringLiteral("80"));
    QVERIFY(storage.isWelcomeTourCompleted());
    QCOMPARE(storage.welcomeTourMode(), QStringLiteral("mini"));
    QVERIFY(storage.isEulaAcceptedForSteamId(steamId));
    // Reading with an empty id must answer false as well, even though acceptance was requested for
    // it in the first run.
    QVERIFY(!storage.isEulaAcceptedForSteamId(QString()));
    QVERIFY(storage.isSignupCompleteForSteamId(steamId));
    QVERIFY(storage.isTelemetrySelected());
    QCOMPARE(storage.getAuthSteamId(), steamId);
    QCOMPARE(storage.getAuthFirebaseUid(), QStringLiteral("uid-1"));
    QCOMPARE(storage.coachUpdaterBox().get(QStringLiteral("installed_version")), BoxValue("1.9.0"));
}

// The value is put into the box directly because the point is how uiScale() reads what it finds,
// whatever wrote it. A stored integer 2 is given as 2.0, but the text "1.5" is not parsed and
// counts as no scale, as do zero, negative, infinite and NaN values.
void StorageServiceTest::storedUiScaleMustBeAPositiveNumber_data()
{
    QTest::addColumn<BoxValue>("stored");
    QTest::addColumn<std::optional<double>>("expected");
    QTest::addRow("1.25") << BoxValue(1.25) << std::optional<double>(1.25);
    QTest::addRow("integer 2") << BoxValue(2) << std::optional<double>(2.0);
    QTest::addRow("zero") << BoxValue(0.0) << std::optional<double>();
    QTest::addRow("negative") << BoxValue(-1.0) << std::optional<double>();
    QTest::addRow("infinite") << BoxValue(std::numeric_limits<double>::infinity()) << std::optional<double>();
    QTest::addRow("not a number") << BoxValue(std::nan("")) << std::optional<double>();
    QTest::addRow("text") << BoxValue("1.5") << std::optional<double>();
}

void StorageServiceTest::storedUiScaleMustBeAPositiveNumber()
{
    QFETCH(BoxValue, stored);
    QFETCH(std::optional<double>, expected);
    TempDir dir;
    seed(dir.path(), QStringLiteral("gsi_box"), { { QStringLiteral("ui_scale"), stored } });
    ManualClock clock;
    StorageService storage(dir.path(), clock, nullptr);
    run(storage.initialize());
    QCOMPARE(storage.uiScale(), expected);

    // Setting no value must bring back the unset state. This does its work in the rows "1.25" and
    // "integer 2", where a usable scale was stored; in the others the answer is already empty.
    run(storage.setUiScale(std::nullopt));
    QCOMPARE(storage.uiScale(), std::nullopt);
}

// The stored text wraps the bindings in an outer "hotkey_bindings" object, while the getter
// returns just the inner map. Entry "1" is kept and "2" is dropped because its value is a string.
// "6" is dropped even though it is an object; it differs from "1" both in its number and in having
// no modifiers.
void StorageServiceTest::hotkeyBindingsKeepOnlyRoleObjects()
{
    TempDir dir;
    seed(dir.path(), QStringLiteral("gsi_box"),
        { { QStringLiteral("hotkey_bindings"),
            QStringLiteral(
                R"({"hotkey_bindings":{"1":{"modifiers":["ctrl"],"key":"F1"},"2":"F2","6":{"key":"F6"}}})") } });
    ManualClock clock;
    StorageService storage(dir.path(), clock, nullptr);
    run(storage.initialize());
    QCOMPARE(storage.getHotkeyBindings(), Json::parse(R"({"1":{"modifiers":["ctrl"],"key":"F1"}})"));

    const Json roles = Json::parse(R"({"3":{"modifiers":[],"key":"F3"}})");
    // Saving takes the bare map without the outer object and replaces what was there: "1" is gone
    // afterwards. An empty modifiers list is accepted, so it is not the same as a missing one.
    run(storage.saveHotkeyBindings(roles));
    QCOMPARE(storage.getHotkeyBindings(), roles);
}

void StorageServiceTest::unreadableHotkeyBindingsAreReported()
{
    TempDir dir;
    seed(dir.path(), QStringLiteral("gsi_box"), { { QStringLiteral("hotkey_bindings"), QStringLiteral("{not json") } });
    ManualClock clock;
    RecordingReporter reporter;
    StorageService storage(dir.path(), clock, &reporter);
    run(storage.initialize());
    // Must be set up before the call that logs. It also works as a check: the test fails if the
    // expected warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("getHotkeyBindings failed"));
    // Broken JSON is answered like missing bindings, so the caller sees no exception; the single
    // report is what tells the two cases apart.
    QCOMPARE(storage.getHotkeyBindings(), std::nullopt);
    QCOMPARE(reporter.reports.size(), 1);
    QCOMPARE(reporter.reports[0].reason, reasonFor("getHotkeyBindings"));
}

// A cached document is read back from the box's log when asked for; one
// that cannot be is reported under its key and not given.
// A frame made on a worker is the frame the box makes itself, byte for byte,
// large (left in the log) or small (held in memory), and reads back alike.
void StorageServiceTest::largeTextsArePreparedOffThisThread()
{
    // One text at three times the limit and one far shorter, so both ways of holding a text are
    // covered. The "ü" takes two bytes in UTF-8, which would show up a length counted in
    // characters on one path and in bytes on the other.
    const QList<std::pair<QString, QString>> entries { { QStringLiteral("pga_details_7656_42"),
                                                           QString(Box::kLogOnlyTextBytes * 3, QLatin1Char('x')) },
        { QStringLiteral("pga_details_7656_43"), QStringLiteral("{\"status\":\"pending\",\"note\":\"ü\"}") } };
    // Writes the entries through one of the two paths in a fresh folder and returns the raw log.
    // Problems come back as short texts in place of the log, because the Qt Test macros leave with
    // a plain return and cannot be used in a lambda that returns a value.
    const auto logOf = [&](bool prepared) {
        TempDir dir;
        ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        run(storage.initialize());
        for (const auto &[key, text] : entries) {
            run(prepared ? storage.cacheLargeString(key, text) : storage.cacheString(key, text));
            if (storage.getCachedString(key) != text)
                return QByteArray("read back differently: ") + key.toUtf8();
        }
        // The service is still alive here, so the frames must have reached the file by the time
        // each caching call finished.
        QFile log(dir.filePath(QStringLiteral("cache_box") + QLatin1String(BoxStore::kLogExtension)));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray("no log");
    };
    const QByteArray direct = logOf(false);
    // Besides proving that the large text is in the file, this catches a short problem text from
    // the first run. Without it, two runs failing in the same way would compare as equal.
    QVERIFY(direct.size() > Box::kLogOnlyTextBytes * 3);
    QCOMPARE(logOf(true), direct);
}

void StorageServiceTest::unreadableLargeCachedTextIsReported()
{
    TempDir dir;
    ManualClock clock;
    RecordingReporter reporter;
    StorageService storage(dir.path(), clock, &reporter);
    run(storage.initialize());
    const QString key = QStringLiteral("pga_details_7656_42");
    // Exactly the limit, not more: a text of this length must already be left in the log. Were it
    // held in memory, the change to the file below would go unnoticed and the second read would
    // still succeed.
    const QString text = QString(Box::kLogOnlyTextBytes, QLatin1Char('x'));
    run(storage.cacheString(key, text));
    QCOMPARE(storage.getCachedString(key), text);
    QVERIFY(reporter.reports.isEmpty());

    QFile log(dir.filePath(QStringLiteral("cache_box") + QLatin1String(BoxStore::kLogExtension)));
    QVERIFY(log.open(QIODevice::ReadWrite));
    // Lands among the x characters near the end of the only entry. One byte is overwritten and the
    // file keeps its length, so the getter has to check the content to notice; a length check
    // would not be enough.
    QVERIFY(log.seek(log.size() - 100));
    QCOMPARE(log.write("y"), 1);
    log.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("getCachedString failed"));
    QCOMPARE(storage.getCachedString(key), std::nullopt);
    QCOMPARE(reporter.reports.size(), 1);
    QCOMPARE(reporter.reports[0].reason, reasonFor("getCachedString"));
    // The key goes with the report, so that a damaged entry can be identified without its text.
    QCOMPARE(reporter.reports[0].cacheKey, QVariant(key));
}

// Signing out empties the cache but carries two texts over. The second row shows the edge case: a
// volume cached as an empty string is left out afterwards and does not come back as an empty
// entry.
void StorageServiceTest::clearAuthSessionKeepsDistinctIdAndVolume_data()
{
    QTest::addColumn<QString>("mentorVolume");
    QTest::addColumn<QStringList>("cacheAfter");
    QTest::addRow("both kept") << QStringLiteral("80") << QStringList { "mentor_volume", "posthog_distinct_id" };
    QTest::addRow("empty volume not written back") << QString() << QStringList { "posthog_distinct_id" };
}

void StorageServiceTest::clearAuthSessionKeepsDistinctIdAndVolume()
{
    QFETCH(QString, mentorVolume);
    QFETCH(QStringList, cacheAfter);
    TempDir dir;
    seed(dir.path(), QStringLiteral("auth_box"), { { QStringLiteral("api_key"), QStringLiteral("legacy") } });
    ManualClock clock;
    RecordingReporter reporter;
    // Held by pointer so that the service can be destroyed in the middle of the test, before a
    // bare store opens the folder. The reference below is for readability and must not be used
    // after that reset.
    auto owned = std::make_unique<StorageService>(dir.path(), clock, &reporter);
    StorageService &storage = *owned;
    run(storage.initialize());
    const QString steamId = QStringLiteral("76561198000000001");
    run(storage.saveAuthMetadata(QStringLiteral("uid"), steamId));
    run(storage.setTelemetrySelected(true));
    run(storage.acceptEulaForSteamId(steamId));
    run(storage.setAutoHideDuringMatches(false));
    run(storage.cacheString(QStringLiteral("posthog_distinct_id"), QStringLiteral("distinct-1")));
    run(storage.cacheString(QStringLiteral("mentor_volume"), mentorVolume));
    // Account data that must be gone after signing out. Nothing asks for it by name; the exact key
    // list at the end would show it if it survived.
    run(storage.cacheString(QStringLiteral("game_analysis_") + steamId, QStringLiteral("{}")));
    run(storage.setWelcomeTourCompleted(true));
    run(storage.setWelcomeTourMode(QStringLiteral("mini")));
    storage.updateSettingsBox().put(QStringLiteral("track"), QStringLiteral("staging"));

    run(storage.clearAuthSession());

    QVERIFY(reporter.reports.isEmpty());
    QCOMPARE(storage.getAuthSteamId(), std::nullopt);
    QCOMPARE(storage.legacyAuthApiKey(), std::nullopt);
    // The log file itself is emptied. Getters that answer nothing would not prove this, since a
    // removed entry could still have its bytes in the file.
    QCOMPARE(QFileInfo(dir.filePath("auth_box.qvbox")).size(), 0);
    // Telemetry choice and EULA acceptance share eula_box, yet only the first is reset here. That
    // box can therefore not be cleared as a whole when a session ends.
    QVERIFY(!storage.isTelemetrySelected());
    QVERIFY(storage.isEulaAcceptedForSteamId(steamId));
    QCOMPARE(storage.getCachedString(QStringLiteral("posthog_distinct_id")), QStringLiteral("distinct-1"));
    QCOMPARE(storage.getCachedString(QStringLiteral("mentor_volume")),
        mentorVolume.isEmpty() ? std::nullopt : std::optional<QString>(mentorVolume));
    // Tour progress starts over, whereas auto-hide and the update track below are settings that
    // outlive the session.
    QVERIFY(!storage.isWelcomeTourCompleted());
    QCOMPARE(storage.welcomeTourMode(), std::nullopt);
    QVERIFY(!storage.autoHideDuringMatches());
    QCOMPARE(storage.updateSettingsBox().get(QStringLiteral("track")), BoxValue("staging"));

    // The cache box holds exactly the kept texts, as the next run sees it.
    owned.reset();
    BoxStore store(dir.path());
    QCOMPARE(store.openBox(QStringLiteral("cache_box")).keys(), cacheAfter);
}

// Being configured takes both a remembered path and a file that exists there, and the file is
// looked for at each call. Deleting it turns the answer to false without touching the stored path,
// which remains available.
void StorageServiceTest::isGsiConfiguredNeedsTheFile()
{
    TempDir dir;
    const QString configPath
        = dir.write(QStringLiteral("dota/gamestate_integration_quorvalis.cfg"), "\"Quorvalis\" {}");
    ManualClock clock;
    StorageService storage(dir.path(), clock, nullptr);
    run(storage.initialize());
    run(storage.markGsiConfigured(configPath, dir.filePath("dota")));
    QVERIFY(storage.isGsiConfigured());
    // Setup time comes from the injected clock, which stands still between the two calls, so an
    // exact match down to the millisecond is possible. It is stored as local time in ISO form.
    QCOMPARE(storage.getGsiSetupDate(), clock.now().toLocalTime().toString(Qt::ISODateWithMs));
    QCOMPARE(storage.dotaInstallPath(), dir.filePath("dota"));

    QVERIFY(QFile::remove(configPath));
    QVERIFY(!storage.isGsiConfigured());
    QCOMPARE(storage.gsiConfigPath(), configPath);
}

void StorageServiceTest::saveAuthMetadataWithEmptyUidRemovesTheUid()
{
    TempDir dir;
    ManualClock clock;
    StorageService storage(dir.path(), clock, nullptr);
    run(storage.initialize());
    run(storage.saveAuthMetadata(QStringLiteral("uid-1"), QStringLiteral("7656")));
    QCOMPARE(storage.getAuthFirebaseUid(), QStringLiteral("uid-1"));
    // An empty uid means "remove", not "leave as it is". Otherwise uid-1, saved with 7656, would
    // end up paired with the new id 7657.
    run(storage.saveAuthMetadata(QString(), QStringLiteral("7657")));
    QCOMPARE(storage.getAuthFirebaseUid(), std::nullopt);
    QCOMPARE(storage.getAuthSteamId(), QStringLiteral("7657"));
}

void StorageServiceTest::purgeLegacyAuthSecretsLeavesNoTraceInTheLog()
{
    TempDir dir;
    seed(dir.path(), QStringLiteral("auth_box"),
        { { QStringLiteral("api_key"), QStringLiteral("SECRET-API-KEY") },
            { QStringLiteral("firebase_token"), QStringLiteral("SECRET-TOKEN") },
            { QStringLiteral("steam_id"), QStringLiteral("7656") } });
    ManualClock clock;
    StorageService storage(dir.path(), clock, nullptr);
    run(storage.initialize());
    // Shows that the seeded entries were really read, so that the empty answers after the purge
    // are the purge's doing.
    QCOMPARE(storage.legacyAuthApiKey(), QStringLiteral("SECRET-API-KEY"));

    run(storage.purgeLegacyAuthSecrets());
    QCOMPARE(storage.legacyAuthApiKey(), std::nullopt);
    QCOMPARE(storage.legacyAuthFirebaseToken(), std::nullopt);
    QCOMPARE(storage.getAuthSteamId(), QStringLiteral("7656"));
    const QByteArray log = dir.read(QStringLiteral("auth_box.qvbox"));
    // Both secret values begin with this text, so one search covers them. Removing the entries is
    // not enough if the log still carries the older frames; their bytes have to leave the file.
    QVERIFY(!log.contains("SECRET"));
    // The Steam id must survive the purge. Finding it also shows that texts are stored in readable
    // form, without which the search above would prove nothing.
    QVERIFY(log.contains("7656"));
}

void StorageServiceTest::secondServiceIsRefusedTheLock()
{
    TempDir dir;
    ManualClock clock;
    StorageService first(dir.path(), clock, nullptr);
    run(first.initialize());
    run(first.setUiScale(1.5));

    // Both services run in one process, so the lock has to refuse a second holder within the same
    // process and not just one from another.
    StorageService second(dir.path(), clock, nullptr);
    try {
        run(second.initialize());
        // QFAIL returns from the test, so the checks after the handler are reached only when the
        // lock was refused.
        QFAIL("the second service opened the store");
    } catch (const StorageLockException &e) {
        QCOMPARE(e.box(), QStringLiteral("quorvalis.lock"));
        // A refusal comes after a single attempt, with the system's error number attached. That
        // number differs between platforms, so the expected text is built from the exception's own
        // value.
        QCOMPARE(e.attempts(), 1);
        QVERIFY(e.osError().has_value());
        QCOMPARE(e.text(),
            QStringLiteral("StorageLockException(box=quorvalis.lock, attempts=1, errno=%1)").arg(*e.osError()));
    }
    // A refused service stays in its uninitialized state and answers defaults, and the attempt
    // must not disturb the first one, which still gives 1.5.
    QVERIFY(!second.isInitialized());
    QCOMPARE(second.uiScale(), std::nullopt);
    QCOMPARE(first.uiScale(), 1.5);
}

void StorageServiceTest::signupCompletionStoreForwards()
{
    TempDir dir;
    ManualClock clock;
    StorageService storage(dir.path(), clock, nullptr);
    run(storage.initialize());
    // Holds a plain pointer to the service and keeps no state of its own here: what is marked
    // through the store is visible in the service at once. The service is declared first and so
    // outlives it.
    const BoxSignupCompletionStore store(&storage);
    const QString steamId = QStringLiteral("7656");

    run(store.markComplete(steamId));
    QVERIFY(store.isComplete(steamId));
    QVERIFY(storage.isSignupCompleteForSteamId(steamId));
    // Empty ids are dropped on this path too, so marking one completes without error and leaves it
    // incomplete.
    run(store.markComplete(QString()));
    QVERIFY(!store.isComplete(QString()));
    run(store.clear(steamId));
    QVERIFY(!store.isComplete(steamId));
}

void StorageServiceTest::storageErrors_data()
{
    QTest::addColumn<StorageCall>("call");
    QTest::addColumn<bool>("passedOn");
    // Empty when the accessor has no guard and reports nothing.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QVariant>("cacheKey");

    // For accessors that report and then let the exception through. The name serves as row label
    // and as expected reason, so it must be spelled exactly as the service reports it.
    const auto rethrows = [](const char *name, StorageCall call) {
        QTest::addRow("%s", name) << call << true << reasonFor(name) << QVariant();
    };
    // For accessors that report and then finish normally, so the caller does not learn of the
    // failure from an exception.
    const auto completes = [](const char *name, StorageCall call) {
        QTest::addRow("%s", name) << call << false << reasonFor(name) << QVariant();
    };
    rethrows("setTelemetrySelected", [](StorageService &s) { return s.setTelemetrySelected(false); });
    rethrows("markGsiConfigured", [](StorageService &s) { return s.markGsiConfigured("/gsi.cfg", "/dota"); });
    rethrows("setUiScale", [](StorageService &s) { return s.setUiScale(1.5); });
    rethrows("saveHotkeyBindings", [](StorageService &s) { return s.saveHotkeyBindings(Json::object()); });
    rethrows("setAutoHideDuringMatches", [](StorageService &s) { return s.setAutoHideDuringMatches(false); });
    rethrows("setCoachInBotLobbies", [](StorageService &s) { return s.setCoachInBotLobbies(true); });
    rethrows("setMatchLogAutoUpload", [](StorageService &s) { return s.setMatchLogAutoUpload(true); });
    rethrows("setWelcomeTourCompleted", [](StorageService &s) { return s.setWelcomeTourCompleted(true); });
    rethrows("setWelcomeTourSessionEndSeen", [](StorageService &s) { return s.setWelcomeTourSessionEndSeen(true); });
    rethrows(
        "setWelcomeTourPausedAtSessionEnd", [](StorageService &s) { return s.setWelcomeTourPausedAtSessionEnd(true); });
    rethrows("saveAuthMetadata", [](StorageService &s) { return s.saveAuthMetadata("uid", "7656"); });
    rethrows("purgeLegacyAuthSecrets", [](StorageService &s) { return s.purgeLegacyAuthSecrets(); });
    QTest::addRow("cacheString") << StorageCall([](StorageService &s) { return s.cacheString("k", "new"); }) << true
                                 << reasonFor("cacheString") << QVariant(QStringLiteral("k"));
    // Written out because the reason names cacheString, not the method called. The text has 1 <<
    // 17 = 131072 characters.
    QTest::addRow("cacheLargeString") << StorageCall(
        [](StorageService &s) { return s.cacheLargeString("k", QString(1 << 17, u'x')); })
                                      << true << reasonFor("cacheString") << QVariant(QStringLiteral("k"));

    completes("clearTelemetrySelected", [](StorageService &s) { return s.clearTelemetrySelected(); });
    completes("clearMatchLogAutoUpload", [](StorageService &s) { return s.clearMatchLogAutoUpload(); });
    completes("setWelcomeTourMode", [](StorageService &s) { return s.setWelcomeTourMode("mini"); });
    // Wrapped in a coroutine because the method yields a bool and the column holds calls without a
    // result. A wrong true is turned into std::logic_error, which the handler in storageErrors
    // does not catch, so it cannot pass for an expected storage failure.
    completes("setGsiAuthToken", [](StorageService &s) -> QCoro::Task<> {
        if (co_await s.setGsiAuthToken("token"))
            throw std::logic_error("setGsiAuthToken answered true on a failed write");
    });
    // Its own step reports first; the write-back is reported as clearAuthSession.
    completes("clearAuthSession", [](StorageService &s) { return s.clearAuthSession(); });
    QTest::addRow("removeCached") << StorageCall([](StorageService &s) { return s.removeCached("k"); }) << false
                                  << reasonFor("removeCached") << QVariant(QStringLiteral("k"));

    QTest::addRow("acceptEulaForSteamId")
        << StorageCall([](StorageService &s) { return s.acceptEulaForSteamId("7656"); }) << true << QString()
        << QVariant();
    QTest::addRow("markSignupCompleteForSteamId")
        << StorageCall([](StorageService &s) { return s.markSignupCompleteForSteamId("7656"); }) << true << QString()
        << QVariant();
}

// Every write fails (a file-size limit of 0) and each accessor reports, passes
// the failure on or completes as its row says.
void StorageServiceTest::storageErrors()
{
#ifdef Q_OS_LINUX
    QFETCH(StorageCall, call);
    QFETCH(bool, passedOn);
    QFETCH(QString, reason);
    QFETCH(QVariant, cacheKey);

    TempDir dir;
    // Seeded while writing still works. The entries give the removing calls something to remove,
    // and the distinct id gives clearAuthSession a text to write back.
    seed(dir.path(), QStringLiteral("gsi_box"), { { QStringLiteral("match_log_auto_upload"), false } });
    seed(dir.path(), QStringLiteral("eula_box"), { { QStringLiteral("telemetry_selected"), true } });
    seed(dir.path(), QStringLiteral("cache_box"),
        { { QStringLiteral("k"), QStringLiteral("v") },
            { QStringLiteral("posthog_distinct_id"), QStringLiteral("d") } });
    seed(dir.path(), QStringLiteral("auth_box"), { { QStringLiteral("api_key"), QStringLiteral("legacy") } });
    ManualClock clock;
    RecordingReporter reporter;
    StorageService storage(dir.path(), clock, &reporter);
    run(storage.initialize());

    // Has to come before the limit is set: a write beyond the limit raises SIGXFSZ, which ends the
    // process by default. With the signal ignored, the write fails with an error the store can
    // handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    limited.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limited);
    bool threw = false;
    try {
        run(call(storage));
    } catch (const BoxException &) {
        threw = true;
    }
    // Undone before any check, since a failing check returns from the test and the limit applies
    // to the whole process: the seeding of the next row would fail as well. For the same reason
    // the outcome is only noted in threw until here.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(threw, passedOn);
    if (reason.isEmpty()) {
        QVERIFY(reporter.reports.isEmpty());
        return;
    }
    QVERIFY(!reporter.reports.isEmpty());
    // Looks at the last report because a call may make more than one; clearAuthSession does, and
    // the one under its own name comes at the end.
    QCOMPARE(reporter.reports.last().reason, reason);
    QCOMPARE(reporter.reports.last().cacheKey, cacheKey);
#else
    QSKIP("Write failures are provoked with a Linux file-size limit.");
#endif
}

// Supplies a main() with a QCoreApplication and no GUI, so the tests run without a display. The
// .moc include after it is needed because the Q_OBJECT class is defined in a source file, not in a
// header.
QTEST_GUILESS_MAIN(StorageServiceTest)
#include "tst_storage_service.moc"
