#include "core/services/coach/delivery/coach_manifest_cache.h"
#include "core/services/coach/delivery/manifest_signature.h"
#include "support/fake_coach_key_value_store.h"
#include "support/manual_clock.h"
#include "support/recording_delivery_reporter.h"
#include "support/wait_for.h"

#include <QTest>

using namespace quorvalis;
using namespace std::chrono_literals;

namespace {

// JSON in single quotes, for readable literals.
QString q(const char *text)
{
    return QString::fromUtf8(text).replace(u'\'', u'"');
}

const QByteArray kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
const QString kApp = QStringLiteral("2.4.0+57");
const QString kEnvelopeKey = QString::fromLatin1(CoachManifestCache::kEnvelopeKey);

QString manifestBody(const char *version)
{
    const QString entry = q("{'version': '%1', 'sha256': '%2'}").arg(QLatin1String(version), QString(64, u'c'));
    return q("{'schema': 1, 'windows': %1, 'linux': %1, 'macos': %1}").arg(entry);
}

QString sign(const QString &body)
{
    return hmacSha256Hex(kKey, body.toUtf8());
}

struct Fixture
{
    test::FakeCoachKeyValueStore box;
    test::ManualClock clock;
    test::RecordingDeliveryReporter reporter;
    CoachManifestCache cache { box, clock, kKey, kApp, &reporter };

    void store(const QString &app, QDateTime at, const QString &body, std::optional<QString> sig)
    {
        box.values.insert(kEnvelopeKey, CoachManifestCache::encodeCacheEnvelope(app, at, body, sig));
    }
};

} // namespace

class TestCoachManifestCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void envelopeRoundTrip()
    {
        const QDateTime at(QDate(2026, 1, 15), QTime(11, 0, 0, 250), Qt::LocalTime);
        const QString text = CoachManifestCache::encodeCacheEnvelope(kApp, at, QStringLiteral("{\"a\":1}"), "abc");
        QVERIFY(text.startsWith(
            q("{'v':1,'body':'{\\'a\\':1}','sig':'abc','at':'2026-01-15T11:00:00.250','app':'2.4.0+57'}")));
        const auto decoded = CoachManifestCache::decodeCacheEnvelope(text);
        QVERIFY(decoded);
        QCOMPARE(decoded->at, at);
        QCOMPARE(decoded->sig, std::optional<QString>("abc"));
        const auto unsignedText = CoachManifestCache::encodeCacheEnvelope(kApp, at, "{}", std::nullopt);
        QVERIFY(unsignedText.contains(QStringLiteral("\"sig\":null")));
        QVERIFY(!CoachManifestCache::decodeCacheEnvelope(unsignedText)->sig);
    }

    void discardReason_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("reason");
        const QString at = QStringLiteral("2026-01-15T11:00:00.000");
        auto env = [&](const QString &members) { return QVariant(u'{' + members + u'}'); };
        QTest::addRow("usable") << env(q("'v':1,'body':'{}','sig':'s','at':'") + at + q("','app':'2.4.0+57'")) << false
                                << QString();
        QTest::addRow("usable, legacy keys stay")
            << env(q("'v':1,'body':'{}','sig':'s','at':'") + at + q("','app':'2.4.0+57'")) << true << QString();
        QTest::addRow("v 2") << env(q("'v':2,'body':'{}','sig':'s','at':'") + at + q("','app':'2.4.0+57'")) << false
                             << "envelope_unreadable";
        QTest::addRow("v 1.0") << env(q("'v':1.0,'body':'{}','sig':'s','at':'") + at + q("','app':'2.4.0+57'")) << false
                               << "envelope_unreadable";
        QTest::addRow("no app") << env(q("'v':1,'body':'{}','sig':'s','at':'") + at + q("'")) << false
                                << "envelope_unreadable";
        QTest::addRow("bad at") << env(q("'v':1,'body':'{}','sig':'s','at':'yesterday','app':'2.4.0+57'")) << false
                                << "envelope_unreadable";
        QTest::addRow("sig number") << env(q("'v':1,'body':'{}','sig':5,'at':'") + at + q("','app':'2.4.0+57'"))
                                    << false << "envelope_unreadable";
        QTest::addRow("not json") << QVariant(QStringLiteral("{v:1")) << false << "envelope_unreadable";
        QTest::addRow("a map, not text") << QVariant(QVariantMap { { "v", 1 } }) << false << "envelope_unreadable";
        QTest::addRow("unsigned") << env(q("'v':1,'body':'{}','sig':null,'at':'") + at + q("','app':'2.4.0+57'"))
                                  << false << "unsigned";
        QTest::addRow("other app") << env(q("'v':1,'body':'{}','sig':'s','at':'") + at + q("','app':'2.4.1+58'"))
                                   << false << "other_app";
        QTest::addRow("legacy only") << QVariant() << true << "legacy_layout";
        QTest::addRow("nothing") << QVariant() << false << QString();
    }
    void discardReason()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, legacy);
        QFETCH(QString, reason);
        const std::optional<QVariant> value = stored.isValid() ? std::optional(stored) : std::nullopt;
        const auto got = CoachManifestCache::cacheDiscardReason(kApp, legacy, true, value);
        QCOMPARE(got.value_or(QString()), reason);
    }

    void loadAndAge_data()
    {
        QTest::addColumn<int>("ageHours");
        QTest::addColumn<bool>("loaded");
        QTest::addRow("23 h") << 23 << true;
        QTest::addRow("25 h") << 25 << false;
        QTest::addRow("in the future") << -5 << true;
    }
    void loadAndAge()
    {
        QFETCH(int, ageHours);
        QFETCH(bool, loaded);
        Fixture f;
        const QString body = manifestBody("1.9.0");
        f.store(kApp, f.clock.now().addSecs(-3600 * ageHours), body, sign(body));
        const QVariant before = f.box.values.value(kEnvelopeKey);
        const auto manifest = test::waitFor(f.cache.loadCachedManifest());
        QCOMPARE(manifest.has_value(), loaded);
        if (loaded)
            QCOMPARE(manifest->currentPlatformEntry()->version(), QStringLiteral("1.9.0"));
        // Too old is not used, but not deleted either.
        QCOMPARE(f.box.values.value(kEnvelopeKey), before);
        QVERIFY(f.reporter.messages.isEmpty());
    }

    void alteredBodyIsDeletedAndReported()
    {
        Fixture f;
        const QString body = manifestBody("1.9.0");
        f.store(kApp, f.clock.now(), manifestBody("2.0.0"), sign(body));
        f.box.values.insert("cached_manifest_sig", "old");
        QVERIFY(!test::waitFor(f.cache.loadCachedManifest()));
        QVERIFY(f.box.values.isEmpty());
        QCOMPARE(f.reporter.messages.size(), 1);
        QCOMPARE(f.reporter.messages[0].message, QStringLiteral("Coach cached manifest signature mismatch"));
        QCOMPARE(f.reporter.messages[0].fingerprint, QStringList({ "coach_manifest", "cache_signature_mismatch" }));
    }

    void discardedEnvelopeTakesLegacyKeys_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<bool>("signedEnvelope");
        QTest::addColumn<QString>("reason");
        QTest::addRow("other app") << "2.4.0+56" << true << "other_app";
        QTest::addRow("unsigned") << kApp << false << "unsigned";
    }
    void discardedEnvelopeTakesLegacyKeys()
    {
        QFETCH(QString, app);
        QFETCH(bool, signedEnvelope);
        QFETCH(QString, reason);
        Fixture f;
        const QString body = manifestBody("1.9.0");
        f.store(app, f.clock.now(), body, signedEnvelope ? std::optional(sign(body)) : std::nullopt);
        f.box.values.insert("cached_manifest", "x");
        f.box.values.insert("cached_manifest_at", "y");
        QVERIFY(!test::waitFor(f.cache.loadCachedManifest()));
        QVERIFY(f.box.values.isEmpty());
        QCOMPARE(f.reporter.breadcrumbs.size(), 1);
        QCOMPARE(f.reporter.breadcrumbs[0].data.value("reason").toString(), reason);
    }

    void verifiedListLoadsNothing()
    {
        Fixture f;
        f.store(kApp, f.clock.now(), "[1]", sign("[1]"));
        QVERIFY(!test::waitFor(f.cache.loadCachedManifest()));
        QVERIFY(f.box.values.contains(kEnvelopeKey));
    }

    void storageErrorsNeverEscape()
    {
        Fixture f;
        f.box.failAll = true;
        QVERIFY(!test::waitFor(f.cache.loadCachedManifest()));
        test::waitFor(f.cache.persistCachedManifest(manifestBody("1.9.0"), "s"));
        f.box.failAll = false;
        f.box.values.insert("cached_manifest", "x");
        f.box.failWrites = true;
        // Discarding fails: the legacy key stays for the next run to discard.
        QVERIFY(!test::waitFor(f.cache.loadCachedManifest()));
        QVERIFY(f.box.values.contains("cached_manifest"));
    }

    void persistWritesThenDeletesLegacy()
    {
        Fixture f;
        f.box.values.insert("cached_manifest_at", "x");
        const QString body = manifestBody("1.9.0");
        test::waitFor(f.cache.persistCachedManifest(body, sign(body)));
        QCOMPARE(f.box.writeLog,
            QStringList({ "put cached_manifest_envelope", "delete cached_manifest", "delete cached_manifest_at",
                "delete cached_manifest_sig" }));
        QCOMPARE(
            test::waitFor(f.cache.loadCachedManifest())->currentPlatformEntry()->version(), QStringLiteral("1.9.0"));
        test::waitFor(f.cache.persistCachedManifest(std::nullopt, std::nullopt));
        QCOMPARE(f.box.writeLog.size(), 4);
    }

    void emptyAppVersionMatchesOnlyItself()
    {
        Fixture f;
        CoachManifestCache writer(f.box, f.clock, kKey, QString());
        const QString body = manifestBody("1.9.0");
        test::waitFor(writer.persistCachedManifest(body, sign(body)));
        QVERIFY(test::waitFor(writer.loadCachedManifest()));
        QVERIFY(!test::waitFor(f.cache.loadCachedManifest()));
    }

    void olderManifestDoesNotEvictNewer_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("replaces");
        QTest::addRow("older") << manifestBody("1.8.0") << false;
        QTest::addRow("same") << manifestBody("1.9.0") << true;
        QTest::addRow("newer") << manifestBody("2.0.0") << true;
        QTest::addRow("older with permission")
            << manifestBody("1.8.0").replace(q("'sha256'"), q("'allow_downgrade': true, 'sha256'")) << true;
        QTest::addRow("no entry") << q("{'schema': 1}") << false;
    }
    void olderManifestDoesNotEvictNewer()
    {
        QFETCH(QString, next);
        QFETCH(bool, replaces);
        Fixture f;
        const QString body = manifestBody("1.9.0");
        f.store(kApp, f.clock.now().addSecs(-60), body, sign(body));
        const QVariant before = f.box.values.value(kEnvelopeKey);
        test::waitFor(f.cache.persistCachedManifest(next, sign(next)));
        QCOMPARE(f.box.values.value(kEnvelopeKey) != before, replaces);
    }

    void unverifiedManifestDoesNotEvictVerified_data()
    {
        // A null text stands for no signature at all.
        QTest::addColumn<QString>("signature");
        const QString newer = manifestBody("2.0.0");
        QTest::addRow("unsigned") << QString();
        QTest::addRow("blank") << QStringLiteral(" ");
        QTest::addRow("another body's") << sign(manifestBody("1.9.0"));
        QTest::addRow("wrong key") << hmacSha256Hex("other", newer.toUtf8());
    }
    void unverifiedManifestDoesNotEvictVerified()
    {
        QFETCH(QString, signature);
        Fixture f;
        const QString body = manifestBody("1.9.0");
        f.store(kApp, f.clock.now().addSecs(-60), body, sign(body));
        const QVariant before = f.box.values.value(kEnvelopeKey);
        test::waitFor(f.cache.persistCachedManifest(
            manifestBody("2.0.0"), signature.isNull() ? std::nullopt : std::optional(signature)));
        QCOMPARE(f.box.values.value(kEnvelopeKey), before);
        const auto loaded = test::waitFor(f.cache.loadCachedManifest());
        QVERIFY(loaded);
        QCOMPARE(loaded->currentPlatformEntry()->version(), QStringLiteral("1.9.0"));
    }
};

QTEST_GUILESS_MAIN(TestCoachManifestCache)
#include "tst_coach_manifest_cache.moc"
