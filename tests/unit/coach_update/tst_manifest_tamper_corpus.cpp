// Every answer of the tampered-manifest corpus (tests/fixtures/coach/manifests)
// is evaluated the way a fetch evaluates the bytes it received, and a verified
// result goes to the cache as the updater's check would send it. None may
// yield a release to stage, and the cached baseline must stay byte-identical.

#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/coach_manifest_fetcher.h"
#include "core/services/coach/delivery/coach_version.h"
#include "support/fake_coach_key_value_store.h"
#include "support/manual_clock.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace quorvalis;

namespace {

QString corpusDir()
{
    return QStringLiteral(QUORVALIS_FIXTURES_DIR "/coach/manifests");
}

Json readJsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return *parseJson(file.readAll());
}

struct CorpusAnswer
{
    ManifestHttpResponse response;
    QString note;
};

// Duplicate header lines reach the fetch joined with ", ", as the network
// stack delivers them.
CorpusAnswer answerOf(const Json &item)
{
    CorpusAnswer answer;
    answer.response.status = int(*asInt(jsonAt(item, "status")));
    for (const Json &pair : jsonAt(item, "headers")) {
        const QByteArray name = QByteArray::fromStdString(pair[0].get<std::string>());
        const QByteArray value = QByteArray::fromStdString(pair[1].get<std::string>());
        bool joined = false;
        for (auto &[existing, existingValue] : answer.response.headers) {
            if (existing.compare(name, Qt::CaseInsensitive) == 0) {
                existingValue += ", " + value;
                joined = true;
            }
        }
        if (!joined)
            answer.response.headers.append({ name, value });
    }
    QByteArray body = QByteArray::fromBase64(QByteArray::fromStdString(jsonAt(item, "body_base64").get<std::string>()));
    if (const qint64 pad = asInt(jsonAt(item, "pad_before_last_byte")).value_or(0); pad > 0)
        body = body.left(body.size() - 1) + QByteArray(pad, ' ') + body.right(1);
    answer.response.body = body;
    answer.note = asString(jsonAt(item, "note")).value_or(QString());
    return answer;
}

} // namespace

class TestManifestTamperCorpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void corpusIsComplete()
    {
        const QStringList files = QDir(corpusDir()).entryList({ "0*.json" }, QDir::Files, QDir::Name);
        QVERIFY2(files.size() >= 60, qPrintable(QString::number(files.size())));
    }

    void baselineIsAccepted()
    {
        // The harness itself must be able to accept: the baseline verifies.
        const Json baseline = readJsonFile(corpusDir() + "/baseline.json");
        ManifestHttpResponse response;
        response.status = 200;
        response.headers = { { "Content-Type", "application/json" },
            { "x-coach-manifest-signature", QByteArray::fromStdString(baseline["signature"].get<std::string>()) } };
        response.body = QByteArray::fromBase64(QByteArray::fromStdString(baseline["body_base64"].get<std::string>()));
        const auto outcome
            = evaluateManifestResponse(response, QByteArray::fromStdString(baseline["key"].get<std::string>()),
                QUrl("http://127.0.0.1/coach/manifest.json"));
        QVERIFY(outcome.fetched);
        QCOMPARE(outcome.fetched->manifest.currentPlatformEntry()->version(), QStringLiteral("1.9.0"));
    }

    void noTamperedAnswerIsAccepted_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &name : QDir(corpusDir()).entryList({ "0*.json" }, QDir::Files, QDir::Name))
            QTest::addRow("%s", qPrintable(name)) << corpusDir() + u'/' + name;
    }
    void noTamperedAnswerIsAccepted()
    {
        QFETCH(QString, file);
        const Json baseline = readJsonFile(corpusDir() + "/baseline.json");
        const QByteArray key = QByteArray::fromStdString(baseline["key"].get<std::string>());
        const QString installed = toQString(baseline["installed_version"].get<std::string>());
        const QString app = toQString(baseline["app_version"].get<std::string>());
        const QString baselineBody = QString::fromUtf8(
            QByteArray::fromBase64(QByteArray::fromStdString(baseline["body_base64"].get<std::string>())));

        test::FakeCoachKeyValueStore box;
        test::ManualClock clock;
        CoachManifestCache cache(box, clock, key, app);
        test::waitFor(cache.persistCachedManifest(baselineBody, toQString(baseline["signature"].get<std::string>())));
        const QVariant cachedBefore = box.values.value(QString::fromLatin1(CoachManifestCache::kEnvelopeKey));
        QVERIFY(test::waitFor(cache.loadCachedManifest()));

        clock.advance(std::chrono::minutes(5));
        const CorpusAnswer answer = answerOf(readJsonFile(file));
        const auto outcome
            = evaluateManifestResponse(answer.response, key, QUrl("http://127.0.0.1/coach/manifest.json"));
        if (outcome.fetched) {
            test::waitFor(cache.persistCachedManifest(outcome.fetched->body, outcome.fetched->signature));
            // Authentic but not actionable: no release to stage over 1.9.0 for this app.
            const auto entry = installablePlatformEntry(outcome.fetched->manifest);
            const bool stages = entry && entry->hasValidVersion() && entry->isEligibleForApp(app)
                && (compareCoachVersions(entry->version(), installed) > 0
                    || (compareCoachVersions(entry->version(), installed) < 0 && entry->allowDowngrade()));
            QVERIFY2(!stages, qPrintable(answer.note));
        } else {
            QVERIFY(!outcome.fetched);
        }
        QCOMPARE(box.values.value(QString::fromLatin1(CoachManifestCache::kEnvelopeKey)), cachedBefore);
        const auto reloaded = test::waitFor(cache.loadCachedManifest());
        QVERIFY(reloaded);
        QCOMPARE(reloaded->currentPlatformEntry()->version(), QStringLiteral("1.9.0"));
    }
};

QTEST_GUILESS_MAIN(TestManifestTamperCorpus)
#include "tst_manifest_tamper_corpus.moc"
