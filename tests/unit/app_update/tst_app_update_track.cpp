/*
 * Checks how the update track is read, written and watched through StorageService. Reading before
 * the storage is open gives the stable default, and the listenable handed out then is a different
 * object from the one after initialize(), so a watcher has to ask again once the storage is open.
 */
#include "core/services/app_update/app_update_track.h"
#include "core/services/storage/box.h"
#include "core/services/storage/storage_service.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;

class TestAppUpdateTrack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedTrack()
    {
        test::TempDir dir;
        test::ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        // Not open yet: stable, and a listenable that never changes.
        QCOMPARE(AppUpdateTrack::read(&storage), "stable");
        AppUpdateTrackListenable *before = AppUpdateTrack::listenable(&storage);
        QCOMPARE(before->value(), "stable");
        test::waitFor(storage.initialize());

        Box &box = storage.updateSettingsBox();
        QCOMPARE(AppUpdateTrack::read(&storage), "stable");
        // A number, and then a null string, both read as stable instead of failing.
        box.put("track", qint64(7));
        QCOMPARE(AppUpdateTrack::read(&storage), "stable");
        box.put("track", QString());
        QCOMPARE(AppUpdateTrack::read(&storage), "stable");
        box.put("track", QStringLiteral("STAGING"));
        // The text comes back as stored; the beta test on the next line ignores case.
        QCOMPARE(AppUpdateTrack::read(&storage), "STAGING");
        QVERIFY(AppUpdateTrack::isBeta(&storage));

        AppUpdateTrackListenable *listenable = AppUpdateTrack::listenable(&storage);
        QVERIFY(listenable != before);
        QCOMPARE(AppUpdateTrack::listenable(&storage), listenable);
        QSignalSpy changes(listenable, &AppUpdateTrackListenable::changed);
        test::waitFor(AppUpdateTrack::write(false, &storage));
        QCOMPARE(box.get("track").asText(), QStringLiteral("stable"));
        test::waitFor(AppUpdateTrack::write(true, &storage));
        QCOMPARE(listenable->value(), "staging");
        // STAGING to stable and stable to staging make two changes. The write to another key must
        // add none, and the short wait gives a late signal time to show.
        QTRY_COMPARE(changes.size(), 2);
        box.put("other", QStringLiteral("x"));
        QTest::qWait(20);
        QCOMPARE(changes.size(), 2);
    }

    void trackTexts()
    {
        // The beta track is stored as "staging"; "Beta" is just the label shown after the version.
        QVERIFY(AppUpdateTrack::isBetaTrack(" Staging\n"));
        QVERIFY(!AppUpdateTrack::isBetaTrack("beta"));
        QVERIFY(!AppUpdateTrack::isBetaTrack("stable"));
        QCOMPARE(AppUpdateTrack::displayVersion("1.4.0", true), "1.4.0 Beta");
        QCOMPARE(AppUpdateTrack::displayVersion("1.4.0", false), "1.4.0");
    }
};

QTEST_GUILESS_MAIN(TestAppUpdateTrack)
#include "tst_app_update_track.moc"
