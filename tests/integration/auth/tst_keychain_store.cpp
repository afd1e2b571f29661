// The system keyring for real: a private session bus with an unlocked GNOME
// Keyring (run_with_keyring.sh). What the store writes is what secret-tool
// finds, and sign-out leaves nothing behind.

#include "core/services/credentials/keychain_credential_store.h"
#include "core/services/storage/storage_service.h"
#include "data/datasources/local/auth_local_data_source.h"
#include "support/manual_clock.h"
#include "support/required_environment.h"
#include "support/temp_dir.h"
#include "unit/auth/run_task.h"

#include <QProcess>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// The store writes under this name and secretToolLookup() searches by it, so both sides must share
// the constant.
const QString kService = QStringLiteral("quorvalis-keyring-test");

// Asks from a separate process, so a value found here really is in the keyring and not just held
// in this process's memory. An entry that does not exist prints nothing and gives an empty string.
QString secretToolLookup(const QString &key)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
        { QStringLiteral("lookup"), QStringLiteral("user"), key, QStringLiteral("server"), kService });
    // Also false when the tool cannot start, so that case gives the marker too and is not taken
    // for a deleted entry.
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return QStringLiteral("<hung>");
    }
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

class KeychainStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionLivesInTheKeyringOnly()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing());
        TempDir dir;
        ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        run(storage.initialize());
        KeychainCredentialStore keyring(kService);
        AuthLocalDataSource local(keyring, &storage);

        const QString token = QStringLiteral("keyring-session-token-1");
        auto save
            = run(local.saveSession(token, QStringLiteral("a.b.c"), QStringLiteral("uid"), QStringLiteral("7656")));
        QVERIFY2(!save->error, "the keyring refused the session");
        QCOMPARE(secretToolLookup(QStringLiteral("api_key")), token);
        // The outer value belongs to the read, the inner optional to the entry: a read that worked
        // but found nothing compares equal to nullopt.
        QCOMPARE(*run(local.getApiKey())->value, std::optional(token));
        QCOMPARE(*run(local.getFirebaseToken())->value, std::optional(QStringLiteral("a.b.c")));

        // A missing entry reads as none, not as a failure.
        QCOMPARE(*run(keyring.read(QStringLiteral("never-written")))->value, std::nullopt);

        run(local.clear());
        // An empty answer means something because the same lookup found the token before clear().
        QCOMPARE(secretToolLookup(QStringLiteral("api_key")), QString());
        QCOMPARE(secretToolLookup(QStringLiteral("firebase_token")), QString());
        QCOMPARE(secretToolLookup(QStringLiteral("steam_id")), QString());
        // Asks the data source as well, which would show a token it still remembered after the
        // keyring entry was gone.
        QCOMPARE(*run(local.getApiKey())->value, std::nullopt);
    }
};

QTEST_GUILESS_MAIN(KeychainStoreTest)
#include "tst_keychain_store.moc"
