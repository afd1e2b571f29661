// The real binary, signed in to the main shell, opens a match's analysis
// page: it fetches the analysis and the match's lane lesson with the
// session's key, stores the analysis in its cache box as the document's
// canonical text (there after a kill), answers from that copy when a later
// run finds the analysis still being made, and polls a generating lesson
// 10 seconds later while its window is in front. Runs under
// run_with_keyring.sh (private HOME and keyring) on its own X display.

#include "core/services/storage/box.h"
#include "core/services/storage/box_store.h"
#include "core/utils/json.h"
#include "data/models/pga_detailed/pga_document_reader.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/lessons_role.h"
#include "support/fake_backend/pga_role.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr auto kSteamId = "76561198000000042";
const QString kMatch = QStringLiteral("8123456789");
const QString kCacheKey = QStringLiteral("pga_details_") + QLatin1String(kSteamId) + u'_' + kMatch;
// The poll after a generating answer, with room for a loaded machine.
constexpr int kPollWaitMs = 25000;

QByteArray generatedDocument()
{
    QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/role_carry_finished.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The document as the app writes it back: every member in its order, the
// ones the generator left out filled in.
QByteArray canonicalText(const QByteArray &document)
{
    const PGADecodeResult decoded = decodePGADetails(document);
    return decoded.ok() ? toCompactJson(decoded.document->toJson()) : QByteArray();
}

QProcessEnvironment appEnvironment(const SignedInShell &shell)
{
    QProcessEnvironment extra = shell.extra;
    extra.insert(
        QStringLiteral("QUORVALIS_OPEN_LOCATION_FOR_TESTING"), QStringLiteral("/postgame-game-analysis/") + kMatch);
    extra.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false\nquorvalis.pga*.debug=true"));
    return extra;
}

int servedWithKey(const QList<PgaRole::Request> &requests, const QByteArray &path, const QString &token)
{
    int count = 0;
    for (const PgaRole::Request &request : requests)
        count += request.rawPath == path && request.apiKey == token.toUtf8();
    return count;
}

int servedWithKey(const QList<LessonsRole::Request> &requests, const QByteArray &path, const QString &token)
{
    int count = 0;
    for (const LessonsRole::Request &request : requests)
        count += request.rawPath == path && request.apiKey == token.toUtf8();
    return count;
}

} // namespace

class PgaDataE2eTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void analysisIsFetchedCachedAndReusedAndTheLessonPolled()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        const QByteArray document = generatedDocument();
        const QByteArray canonical = canonicalText(document);
        QVERIFY(!canonical.isEmpty());
        TempDir dir;
        const std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(dir.path());
        QVERIFY(backend);
        const QString token = QStringLiteral("pga-e2e-session-token-3");
        QVERIFY(seedSignedInAccount(backend->baseUrl(), token));
        const KeyringSession session(QString::fromLatin1(kSteamId), token);
        if (session.keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(session.saved());
        PgaRole *pga = backend->role<PgaRole>();
        LessonsRole *lessons = backend->role<LessonsRole>();
        QVERIFY(pga && lessons);
        pga->setAnswer(kMatch, PgaRole::Answer::document(document));
        lessons->setAvailability(kMatch,
            { 200, R"({"status":"generating","stage_label":"Reading the lane","stage_index":1,"stage_total":4})" });

        SignedInShell shell;
        QVERIFY(prepareSignedInShell(shell, dir.path(), backend->baseUrl(), QString::fromLatin1(kSteamId)));
        const QByteArray analysisPath = "/stats-api-dev/player/" + QByteArray(kSteamId) + "/pga/" + kMatch.toUtf8();
        const QByteArray lessonPath = analysisPath + "/visualizations/lane_lessons";
        {
            AppProcess app(shell.support, {}, appEnvironment(shell));
            QVERIFY2(app.waitForLine(QStringLiteral("[PGA] PGA data received for match ") + kMatch, kCoachReadyLimitMs),
                qPrintable(app.log()));
            QCOMPARE(servedWithKey(pga->requests(), analysisPath, token), 1);
            QTRY_VERIFY2_WITH_TIMEOUT(
                servedWithKey(lessons->requests(), lessonPath, token) >= 1, qPrintable(app.log()), kAppLimitMs);

            // In front, the generating lesson is asked again 10 s later.
            const QString window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
            QVERIFY(!window.isEmpty());
            xdotool(QStringLiteral(XDOTOOL_PROGRAM), { "windowfocus", "--sync", window });
            QElapsedTimer sincePoll;
            sincePoll.start();
            const int asked = servedWithKey(lessons->requests(), lessonPath, token);
            QTRY_VERIFY2_WITH_TIMEOUT(
                servedWithKey(lessons->requests(), lessonPath, token) > asked, qPrintable(app.log()), kPollWaitMs);
            QVERIFY2(sincePoll.elapsed() < kPollWaitMs, "the lesson was not polled again");

            // The stored copy is complete once its last bytes are on disk.
            QTRY_VERIFY2_WITH_TIMEOUT(
                anyFileHolds(shell.support, canonical.right(200)), qPrintable(app.log()), kAppLimitMs);
            QVERIFY(!app.log().contains(token));
            app.end(); // SIGKILL: nothing is flushed on the way out
        }
        {
            BoxStore store(shell.support);
            const BoxValue stored = store.openBox(QStringLiteral("cache_box")).get(kCacheKey);
            QCOMPARE(stored.asText().value_or(QString()).toUtf8(), canonical);
        }

        // Still being made this time: the stored copy answers.
        pga->setAnswer(kMatch, PgaRole::Answer::accepted());
        AppProcess again(shell.support, {}, appEnvironment(shell));
        QVERIFY2(again.waitForLine(
                     QStringLiteral("[PGA] Using cached data while waiting for fresh analysis"), kCoachReadyLimitMs),
            qPrintable(again.log()));
        QCOMPARE(servedWithKey(pga->requests(), analysisPath, token), 2);
        again.end();
    }
};

QTEST_MAIN(PgaDataE2eTest)
#include "tst_pga_data_e2e.moc"
