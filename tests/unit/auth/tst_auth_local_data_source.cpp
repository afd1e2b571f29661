/*
 * Checks AuthLocalDataSource against the two places it works with: a keyring, held in memory
 * except in the last test, and a real StorageService on a temporary folder. The tests set up
 * folder, clock and storage, initialize the storage, and only then build the data source over
 * both. Data of an earlier run is seeded into the box files before that. Results are judged by the
 * fake's ordered call list, by the storage getters and by searching the raw files for secrets, so
 * a value that leaks to disk is noticed even if no getter returns it.
 */
#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/storage/box_store.h"
#include "core/services/storage/storage_service.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "support/manual_clock.h"
#include "support/task_probe.h"
#include "support/temp_dir.h"
#include "unit/auth/fake_secure_credential_store.h"
#include "unit/auth/run_task.h"

#include <QDirIterator>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kSteam = QStringLiteral("76561198000000001");
const QString kApiKey = QStringLiteral("session-token-0123456789");
const QString kAccountToken = QStringLiteral("aaa.bbb.ccc");

// Must run before the caller's StorageService is initialized, so the entries are found as if an
// earlier run had left them. The store here is local and is gone again when the function returns.
void seedAuthBox(const QString &folder, const QList<std::pair<QString, BoxValue>> &entries)
{
    BoxStore store(folder);
    store.openBox(QStringLiteral("auth_box")).putAll(entries);
}

// True when any file under `folder` holds `secret`.
bool anyFileHolds(const QString &folder, const QString &secret)
{
    // Without QDir::Hidden the iterator would pass over dot files. A folder that doesn't exist
    // yields no files, and the answer is then false.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Looks for the secret's UTF-8 bytes in the raw content, whatever the file's format is.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret.toUtf8()))
            return true;
    }
    return false;
}

} // namespace

class AuthLocalDataSourceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savedSessionReadsBackAndClearForgetsIt()
    {
        TempDir dir;
        ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        run(storage.initialize());
        FakeSecureCredentialStore store;
        AuthLocalDataSource local(store, &storage);

        // A stale account token from an earlier sign-in goes with a save without one.
        store.entries.insert(QStringLiteral("firebase_token"), QStringLiteral("stale"));
        // The arguments are api key, account token, uid and Steam id, in that order; the empty one
        // is the account token.
        QVERIFY(!run(local.saveSession(kApiKey, std::nullopt, QStringLiteral("uid-1"), kSteam))->error);
        // A missing account token becomes a delete rather than a skipped write. Otherwise the
        // stale token would stay beside the new api key and be read back as part of this session.
        QCOMPARE(store.calls, QStringList({ "write:steam_id", "write:api_key", "delete:firebase_token" }));
        QCOMPARE(*run(local.getApiKey())->value, std::optional(kApiKey));
        QCOMPARE(*run(local.getSteamId())->value, std::optional(kSteam));
        QCOMPARE(*run(local.getFirebaseToken())->value, std::nullopt);
        // The uid isn't among the keyring calls above: it is kept in the box, while the api key
        // must not reach any file.
        QCOMPARE(*run(local.getFirebaseUidFromBox())->value, std::optional(QStringLiteral("uid-1")));
        QVERIFY(!anyFileHolds(dir.path(), kApiKey));

        run(local.clear());
        QVERIFY(store.entries.isEmpty());
        // Both places have to be cleared. The Steam id is also looked up in the box when the
        // keyring has none, so a copy left there would bring it back in the next check.
        QCOMPARE(storage.getAuthSteamId(), std::nullopt);
        QCOMPARE(*run(local.getSteamId())->value, std::nullopt);
    }

    void readsTreatEmptyAndFailedAsMissing()
    {
        TempDir dir;
        ManualClock clock;
        seedAuthBox(dir.path(), { { QStringLiteral("steam_id"), kSteam } });
        StorageService storage(dir.path(), clock, nullptr);
        run(storage.initialize());
        FakeSecureCredentialStore store;
        AuthLocalDataSource local(store, &storage);

        // The key exists but its text is empty, so the fake returns a filled optional, and it is
        // the data source that turns it into "none".
        store.entries.insert(QStringLiteral("api_key"), QString());
        QCOMPARE(*run(local.getApiKey())->value, std::nullopt);
        // Only the box knows the Steam id (older versions).
        QCOMPARE(*run(local.getSteamId())->value, std::optional(kSteam));
        // From here each call of the fake throws, so the key put in next can't be reached. The
        // caller must see "none" and no error.
        store.failAll = true;
        store.entries.insert(QStringLiteral("api_key"), kApiKey);
        auto read = run(local.getApiKey());
        QVERIFY(!read->error);
        QCOMPARE(*read->value, std::nullopt);
    }

    // The rows refuse a different write each. With the writes ordered as in the first test, a
    // refused Steam id comes before anything is stored, while a refused account token comes after
    // two values that must be taken out again.
    void refusedWriteDeletesTheKeysAndWritesNothingElsewhere_data()
    {
        QTest::addColumn<QString>("failingKey");
        QTest::addRow("steam id") << QStringLiteral("steam_id");
        QTest::addRow("api key") << QStringLiteral("api_key");
        QTest::addRow("account token") << QStringLiteral("firebase_token");
    }
    void refusedWriteDeletesTheKeysAndWritesNothingElsewhere()
    {
        QFETCH(QString, failingKey);
        TempDir dir;
        ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        run(storage.initialize());
        FakeSecureCredentialStore store;
        store.failWriteOf = failingKey;
        AuthLocalDataSource local(store, &storage);

        auto save = run(local.saveSession(kApiKey, kAccountToken, QStringLiteral("uid-1"), kSteam));
        QVERIFY(save->errorAs<SecureStorageUnavailableException>().has_value());
        QVERIFY(store.entries.isEmpty());
        // Only the last three calls are compared, because the number of writes before them depends
        // on the row. All three keys are deleted, including the one whose write was refused.
        QCOMPARE(store.calls.mid(store.calls.size() - 3),
            QStringList({ "delete:api_key", "delete:firebase_token", "delete:steam_id" }));
        // The ids must not stay in the box either, or a later start would find half a session.
        QCOMPARE(storage.getAuthSteamId(), std::nullopt);
        QCOMPARE(storage.getAuthFirebaseUid(), std::nullopt);
        QVERIFY(!anyFileHolds(dir.path(), kApiKey));
        QVERIFY(!anyFileHolds(dir.path(), kAccountToken));
    }

    // Each row sets what the box and the keyring hold before the migration, what the read after a
    // write returns, and the expected end. The enum travels as int to fit its column.
    void legacyMigration_data()
    {
        QTest::addColumn<QString>("legacyKey");
        QTest::addColumn<bool>("steamIdInBox");
        QTest::addColumn<QString>("secureApiKey");
        QTest::addColumn<std::optional<QString>>("readBack");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("secureHoldsKey");
        // The column type must match exactly when a row is filled, hence a typed empty optional
        // instead of nullopt.
        const auto none = std::optional<QString>();
        QTest::addRow("nothing legacy") << QString() << true << QString() << none
                                        << int(LegacyCredentialMigration::none) << false;
        QTest::addRow("moved") << kApiKey << true << QString() << none << int(LegacyCredentialMigration::moved) << true;
        // The keyring already has the same key, so nothing needs moving and only the copy in the
        // box is removed.
        QTest::addRow("already there") << kApiKey << true << kApiKey << none
                                       << int(LegacyCredentialMigration::duplicateRemoved) << true;
        QTest::addRow("no steam id") << kApiKey << false << QString() << none << int(LegacyCredentialMigration::dropped)
                                     << false;
        // The write succeeds but the key reads back as "other", so the move can't be relied on and
        // the key must be in neither place afterwards.
        QTest::addRow("read-back differs") << kApiKey << true << QString() << std::optional(QStringLiteral("other"))
                                           << int(LegacyCredentialMigration::dropped) << false;
    }
    void legacyMigration()
    {
        QFETCH(QString, legacyKey);
        QFETCH(bool, steamIdInBox);
        QFETCH(QString, secureApiKey);
        QFETCH(std::optional<QString>, readBack);
        QFETCH(int, outcome);
        QFETCH(bool, secureHoldsKey);
        TempDir dir;
        ManualClock clock;
        QList<std::pair<QString, BoxValue>> seed;
        // Both old secrets go in together. The "nothing legacy" row still has a Steam id in the
        // box, which shows that an id alone is no reason to migrate.
        if (!legacyKey.isEmpty())
            seed << std::pair(QStringLiteral("api_key"), BoxValue(legacyKey))
                 << std::pair(QStringLiteral("firebase_token"), BoxValue(kAccountToken));
        if (steamIdInBox)
            seed << std::pair(QStringLiteral("steam_id"), BoxValue(kSteam));
        if (!seed.isEmpty())
            seedAuthBox(dir.path(), seed);
        StorageService storage(dir.path(), clock, nullptr);
        run(storage.initialize());
        FakeSecureCredentialStore store;
        if (!secureApiKey.isEmpty())
            store.entries.insert(QStringLiteral("api_key"), secureApiKey);
        // Takes effect only for a read that directly follows a write, so the migration's first
        // look at the keyring still sees the real entries.
        store.readBackOverride = readBack;
        AuthLocalDataSource local(store, &storage);

        auto migrated = run(local.migrateLegacyBoxCredentials());
        QVERIFY(!migrated->error);
        QCOMPARE(int(*migrated->value), outcome);
        QCOMPARE(store.entries.value(QStringLiteral("api_key")) == kApiKey, secureHoldsKey);
        // A dropped key was either never written or was written and then removed along with
        // everything else.
        if (outcome == int(LegacyCredentialMigration::dropped))
            QVERIFY(!store.calls.contains(QStringLiteral("write:api_key")) || store.entries.isEmpty());
        // The box never holds the secrets again, and a second run finds nothing.
        QCOMPARE(storage.legacyAuthApiKey(), std::nullopt);
        QCOMPARE(storage.legacyAuthFirebaseToken(), std::nullopt);
        QCOMPARE(*run(local.migrateLegacyBoxCredentials())->value, LegacyCredentialMigration::none);
    }

    // No keyring on this machine (the test runs without a session bus): reads
    // give none, a save ends in the unavailable exception and nothing lands
    // in the application's files.
    void systemKeyringMissingMeansUnavailable()
    {
        // Runs when the bus address is unset or points to /nonexistent. With another address a
        // real keyring might answer, and the test would write into it.
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")
            && !qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").contains(QStringLiteral("/nonexistent")))
            QSKIP("a session bus is reachable; this case needs a machine without a keyring");
        TempDir dir;
        ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        run(storage.initialize());
        KeychainCredentialStore keyring(QStringLiteral("quorvalis-test"), std::chrono::seconds(10));
        AuthLocalDataSource local(keyring, &storage);

        // The keyring store has a limit of 10 s, and run() would abort the whole program after the
        // same time. Waiting 20 s here lets the store's own failure arrive first.
        auto save
            = runUntilDone(local.saveSession(kApiKey, kAccountToken, std::nullopt, kSteam), std::chrono::seconds(20));
        QVERIFY(save->done);
        QVERIFY(save->errorAs<SecureStorageUnavailableException>().has_value());
        QCOMPARE(*run(local.getApiKey())->value, std::nullopt);
        QCOMPARE(storage.getAuthSteamId(), std::nullopt);
        QVERIFY(!anyFileHolds(dir.path(), kApiKey));
        // The user's real configuration folder is searched too, in case a fallback wrote outside
        // the folder given to the storage.
        QVERIFY(!anyFileHolds(QDir::homePath() + QStringLiteral("/.config"), kApiKey));
    }
};

QTEST_GUILESS_MAIN(AuthLocalDataSourceTest)
#include "tst_auth_local_data_source.moc"
