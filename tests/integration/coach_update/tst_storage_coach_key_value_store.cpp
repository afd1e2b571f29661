#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "core/services/coach/delivery/storage_coach_key_value_store.h"
#include "core/services/coach/link/calibration_cache.h"
#include "core/services/storage/box.h"
#include "core/services/storage/box_exception.h"
#include "core/services/storage/storage_service.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QFileInfo>
#include <QPoint>
#include <QTest>

#include <memory>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

const QByteArray kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const QString kApp = QStringLiteral("2.4.0+57");
const QString kEnvelopeKey = QString::fromLatin1(CoachManifestCache::kEnvelopeKey);
const QString kCalibrationKey = QString::fromLatin1(CalibrationCache::kRecordKey);

QString manifestBody(const QString &version)
{
    const QString entry = QStringLiteral(R"({"version": "%1", "sha256": "%2"})").arg(version, QString(64, u'c'));
    return QStringLiteral(R"({"schema": 1, "windows": %1, "linux": %1, "macos": %1})").arg(entry);
}

CalibrationResult gpuResult()
{
    CalibrationResult::Fields fields;
    fields.usable = true;
    fields.usesGpu = true;
    fields.summary = QStringLiteral("GPU ready.");
    fields.verdict = QStringLiteral("gpu");
    fields.exitCode = 0;
    fields.gpuName = QStringLiteral("Radeon Näive 7800");
    fields.voiceOnGpu = true;
    fields.elapsed = 41s;
    fields.probeEnd = ProbeEnd::exited;
    return CalibrationResult(std::move(fields));
}

// The store and both caches as the application wires them over one folder.
struct Run
{
    explicit Run(const QString &folder, test::ManualClock &clock) : storage(folder, clock, nullptr) { }

    bool open()
    {
        try {
            test::waitFor(storage.initialize());
            return true;
        } catch (const std::exception &e) {
            qWarning() << e.what();
            return false;
        }
    }

    StorageService storage;
    StorageCoachKeyValueStore box { storage };
};

} // namespace

class TestStorageCoachKeyValueStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cachesSurviveAReopen()
    {
        test::TempDir dir;
        test::ManualClock clock;
        const QString body = manifestBody(QStringLiteral("1.9.0"));
        {
            Run run(dir.path(), clock);
            QVERIFY(run.open());
            // The older layout's keys are deleted by the first write.
            run.storage.coachUpdaterBox().put(QStringLiteral("cached_manifest"), QStringLiteral("{}"));
            CoachManifestCache manifests(run.box, clock, kKey, kApp);
            test::waitFor(manifests.persistCachedManifest(body, hmacSha256Hex(kKey, body.toUtf8())));
            CalibrationCache calibration(run.box, clock);
            test::waitFor(calibration.store(gpuResult(), kApp, QStringLiteral("1.9.0")));

            Box &raw = run.storage.coachUpdaterBox();
            QCOMPARE(raw.keys(), QStringList({ kEnvelopeKey, kCalibrationKey }));
            QCOMPARE(raw.get(kEnvelopeKey).type(), BoxValue::Type::Text);
            QCOMPARE(raw.get(kCalibrationKey).type(), BoxValue::Type::Map);
            QCOMPARE(raw.get(kCalibrationKey).value(QStringLiteral("verdict")), BoxValue("gpu"));
            QVERIFY(raw.get(kCalibrationKey).value(QStringLiteral("driver_version")).isNull());
            QVERIFY(QFileInfo(raw.logPath()).size() > 0);
        }

        clock.advance(1h);
        Run reopened(dir.path(), clock);
        QVERIFY(reopened.open());
        CoachManifestCache manifests(reopened.box, clock, kKey, kApp);
        const auto manifest = test::waitFor(manifests.loadCachedManifest());
        QVERIFY(manifest);
        QCOMPARE(manifest->currentPlatformEntry()->version(), QStringLiteral("1.9.0"));

        CalibrationCache calibration(reopened.box, clock);
        const auto result = calibration.lookup(kApp, QStringLiteral("1.9.0"));
        QVERIFY(result);
        QVERIFY(result->fromCache());
        QCOMPARE(result->verdict(), std::optional<QString>(QStringLiteral("gpu")));
        QVERIFY(result->usable() && result->usesGpu());
        QCOMPARE(result->summary(), QStringLiteral("GPU ready."));
        QCOMPARE(result->exitCode(), std::optional<int>(0));
        QCOMPARE(result->gpuName(), std::optional<QString>(QStringLiteral("Radeon Näive 7800")));
        QVERIFY(!result->driverVersion());
        QCOMPARE(result->voiceOnGpu(), std::optional<bool>(true));
        QVERIFY(!calibration.lookup(kApp, QStringLiteral("1.9.1")));

        // A discard reaches the files too.
        test::waitFor(manifests.discardCachedManifest());
        QVERIFY(!reopened.box.contains(kEnvelopeKey));
    }

    void beforeTheStoreOpensTheCachesHoldNothing()
    {
        test::TempDir dir;
        test::ManualClock clock;
        Run run(dir.path(), clock);
        QVERIFY_THROWS_EXCEPTION(StorageNotInitializedException, run.box.get(kEnvelopeKey));
        QVERIFY_THROWS_EXCEPTION(StorageNotInitializedException, run.box.contains(kEnvelopeKey));

        CoachManifestCache manifests(run.box, clock, kKey, kApp);
        CalibrationCache calibration(run.box, clock);
        const QString body = manifestBody(QStringLiteral("1.9.0"));
        QVERIFY(!test::waitFor(manifests.loadCachedManifest()));
        test::waitFor(manifests.persistCachedManifest(body, hmacSha256Hex(kKey, body.toUtf8())));
        QVERIFY(!calibration.lookup(kApp, QStringLiteral("1.9.0")));
        test::waitFor(calibration.store(gpuResult(), kApp, QStringLiteral("1.9.0")));
        QVERIFY(!test::waitFor(calibration.dropIfVoiceContradicted()));

        // Nothing tried before the store opened was kept anywhere.
        QVERIFY(run.open());
        QVERIFY(run.storage.coachUpdaterBox().keys().isEmpty());
        QVERIFY(!test::waitFor(manifests.loadCachedManifest()));
    }

    void valueKinds()
    {
        test::TempDir dir;
        test::ManualClock clock;
        const QDateTime at(QDate(2026, 12, 21), QTime(6, 30, 0, 125), Qt::UTC);
        const QVariantMap nested {
            { "null", QVariant() },
            { "flag", false },
            { "count", qlonglong(-3) },
            { "ratio", 0.25 },
            { "huge", QVariant::fromValue(Q_UINT64_C(18446744073709551615)) },
            { "bytes", QByteArray("\x00\xff", 2) },
            { "names", QStringList { "a", "b" } },
            { "items", QVariantList { 1, "two", QVariantMap { { "three", 3 } } } },
            { "at", at },
        };
        {
            Run run(dir.path(), clock);
            QVERIFY(run.open());
            test::waitFor(run.box.put(QStringLiteral("record"), nested));
            // A kind the box format has no place for is refused and changes nothing.
            QVERIFY_THROWS_EXCEPTION(BoxException, test::waitFor(run.box.put(QStringLiteral("record"), QPoint(1, 2))));
            QVERIFY(!run.box.get(QStringLiteral("missing")));
            test::waitFor(run.box.remove(QStringLiteral("missing")));
        }
        Run reopened(dir.path(), clock);
        QVERIFY(reopened.open());
        const QVariantMap back = reopened.box.get(QStringLiteral("record"))->toMap();
        QCOMPARE(back.keys(), nested.keys());
        QVERIFY(!back.value("null").isValid());
        QCOMPARE(back.value("flag").typeId(), int(QMetaType::Bool));
        QCOMPARE(back.value("count").toLongLong(), -3);
        QCOMPARE(back.value("ratio").toDouble(), 0.25);
        // Beyond 64 signed bits the box keeps the decimal text.
        QCOMPARE(back.value("huge").toString(), QStringLiteral("18446744073709551615"));
        QCOMPARE(back.value("bytes").toByteArray(), QByteArray("\x00\xff", 2));
        QCOMPARE(back.value("names").toStringList(), QStringList({ "a", "b" }));
        const QVariantList items = back.value("items").toList();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0].toLongLong(), 1);
        QCOMPARE(items[1].toString(), QStringLiteral("two"));
        QCOMPARE(items[2].toMap().value("three").toLongLong(), 3);
        QCOMPARE(back.value("at").toDateTime(), at);
    }
};

QTEST_GUILESS_MAIN(TestStorageCoachKeyValueStore)
#include "tst_storage_coach_key_value_store.moc"
