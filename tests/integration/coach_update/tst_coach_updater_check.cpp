// The updater's one check per run and its staging: what a signed manifest
// leads to, the manifest wait the first install uses, the installed-version
// load, and the attempts of a download whose bytes never run unchecked.

#include "core/services/coach/delivery/resumable_download.h"
#include "integration/coach_update/updater_fixture.h"
#include "support/parking_lot.h"

#include <QDir>
#include <QTest>

#include <stdexcept>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// The staging this test does not follow: the download waits until the test
// lets it go, and then fails.
QCoro::Task<qint64> parkedDownload(ParkingLot *lot, QStringList *downloads, QString url)
{
    // The url is recorded before the wait, so a download that never finishes still counts as one
    // started attempt.
    downloads->append(url);
    co_await lot->park();
    throw std::runtime_error("download let go by the test");
}

// The signed manifest of `f`, answered 2 s late (real time).
ScriptedResponse slowed(UpdaterFixture &f)
{
    // Both platforms get the same entry, so the updater finds one for itself on Linux and on
    // Windows alike.
    const QByteArray body = R"({"schema":1,"linux":{"version":"1.8.3"},"windows":{"version":"1.8.3"}})";
    ScriptedResponse response = ScriptedResponse::json(200, body);
    // The signature covers the exact body bytes; changing so much as a space in the body after
    // signing would make it stop matching.
    response.headers.append({ "x-coach-manifest-signature", hmacSha256Hex(manifestSigningKey(), body).toLatin1() });
    // This delay runs on real time while the waits of the updater run on the fixture's clock, so a
    // test can hold a check in flight and move the clock by hand meanwhile.
    response.headerDelay = std::chrono::milliseconds(2000);
    Q_UNUSED(f);
    return response;
}

} // namespace

// Each test builds its own fixture, so no state passes between them. Two kinds of time are in use:
// runVirtually drives the fixture's clock, while QTest::qWaitFor only lets real time pass.
// Choosing the wrong one either hangs a wait or lets a limit expire that the test relies on.
class TstCoachUpdaterCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void verdicts_data()
    {
        QTest::addColumn<QString>("installed"); // empty: no live coach
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("boxFails");
        QTest::addColumn<int>("expected");
        // A fragment of the expected log text; it tells apart the rows that end in the same state
        // for different reasons.
        QTest::addColumn<QString>("line");
        const int upToDate = int(CoachUpdaterState::upToDate);
        const int staging = int(CoachUpdaterState::downloading);
        QTest::addRow("same version") << "1.8.3" << QByteArray(R"({"version":"1.8.3"})") << false << upToDate
                                      << "installed=1.8.3 available=1.8.3 (same)";
        QTest::addRow("older without permission")
            << "1.9.0" << QByteArray(R"({"version":"1.8.3"})") << false << upToDate << "(older)";
        // The same versions as the row before, 1.9.0 installed and 1.8.3 offered; the flag alone
        // turns upToDate into a started download.
        QTest::addRow("older with downgrade allowed")
            << "1.9.0" << QByteArray(R"({"version":"1.8.3","allow_downgrade":true})") << false << staging
            << "(OLDER (downgrade accepted))";
        // The entry is newer than 1.8.3, but the app reports 2.4.0+57, which is below 9.0.0, so
        // the version comparison alone must not start a download.
        QTest::addRow("newer but the app is too old")
            << "1.8.3" << QByteArray(R"({"version":"1.9.0","min_app_version":"9.0.0"})") << false << upToDate
            << "[CoachUpdater] Coach 1.9.0 requires app >= 9.0.0 (have 2.4.0+57) — skipping Coach update";
        // With nothing installed the check leaves the download alone, although any version would
        // be newer than none.
        QTest::addRow("newer without a live coach")
            << "" << QByteArray(R"({"version":"1.9.0"})") << false << upToDate << "no live Coach binary on disk";
        // The live coach is 1.8.3, yet the failing box leaves the installed version empty.
        // Compared as 0.0.0, it makes 0.0.1 newer; with 1.8.3 the same entry would have been a
        // refused downgrade.
        QTest::addRow("empty installed version counts as 0.0.0")
            << "1.8.3" << QByteArray(R"({"version":"0.0.1"})") << true << staging
            << "installed= available=0.0.1 (NEWER)";
        // The digest is given as an empty text, which voids the whole entry: a newer version that
        // could not be verified counts as no offer.
        QTest::addRow("newer without a digest is no valid entry")
            << "1.8.3" << QByteArray(R"({"version":"1.9.0","sha256":""})") << false << upToDate
            << "no valid entry for current platform";
        // Two parts instead of three: the entry is dropped rather than read as 1.9.0, which would
        // have been newer than 1.8.3.
        QTest::addRow("unparsable version") << "1.8.3" << QByteArray(R"({"version":"1.9"})") << false << upToDate
                                            << "no valid entry for current platform";
    }
    void verdicts()
    {
        QFETCH(QString, installed);
        QFETCH(QByteArray, entry);
        QFETCH(bool, boxFails);
        QFETCH(int, expected);
        QFETCH(QString, line);
        // Before the fixture: a parked download is let go once the updater is
        // gone, and its failure then ends the staging without another try.
        ParkingLot parked;
        UpdaterFixture f;
        if (!installed.isEmpty())
            QVERIFY(f.installLive(installed));
        QVERIFY(f.serveRelease(*parseJson(entry)));
        // Set after the live coach is in place and before the updater exists, so the failure hits
        // the updater's own reads and writes.
        f.box.failAll = boxFails;
        CoachUpdaterService::Dependencies deps = f.dependencies();
        // The lambda only forwards to a free coroutine that takes pointers by value. Were the
        // lambda itself the coroutine, its captures would be gone if the function object were
        // destroyed while the download is parked.
        deps.download = [&f, &parked](QString, std::optional<qint64>, CoachUpdaterService::Progress, QString url) {
            return parkedDownload(&parked, &f.downloads, url);
        };
        f.updater = std::make_unique<CoachUpdaterService>(std::move(deps));
        auto init = startTask(f.updater->initialize());
        // A finished initialize is not enough, since the check goes on after it. The states
        // excluded here are passed through on the way; what remains is either an end state or the
        // parked download.
        QVERIFY(runVirtually(f.clock, [&] {
            return init->done && f.updater->state() != CoachUpdaterState::checking
                && f.updater->state() != CoachUpdaterState::idle
                && f.updater->state() != CoachUpdaterState::updateAvailable;
        }));
        QCOMPARE(int(f.updater->state()), expected);
        QVERIFY2(f.logged(line), qPrintable(f.lines.join(u'\n')));
        // The parked download never returns during the test, so a staging row sees exactly one
        // attempt and no retry.
        QCOMPARE(f.downloads.size(), expected == int(CoachUpdaterState::downloading) ? 1 : 0);
        // One manifest request: one check per run.
        QCOMPARE(f.host.requests().size(), 1);
    }

    void trackSelectsTheManifest_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("production");
        // The track is matched without regard to case, and a match changes both the path asked and
        // the production flag.
        QTest::addRow("STAGING in capitals")
            << QVariant(QStringLiteral("STAGING")) << "/coach/staging/manifest.json" << false;
        QTest::addRow("any other text") << QVariant(QStringLiteral("beta")) << "/coach/manifest.json" << true;
        // A stored value of the wrong type must fall back to production, just as an unknown text
        // does.
        QTest::addRow("not a text") << QVariant(7) << "/coach/manifest.json" << true;
        QTest::addRow("missing") << QVariant() << "/coach/manifest.json" << true;
    }
    void trackSelectsTheManifest()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, path);
        QFETCH(bool, production);
        UpdaterFixture f;
        QVERIFY(f.serveRelease(Json { { "version", "1.8.3" } }));
        // An invalid QVariant stands for the missing row: the fixture's track is then left
        // untouched instead of being overwritten.
        if (stored.isValid())
            f.track = stored;
        QVERIFY(f.initialize());
        QVERIFY(f.settledIn(CoachUpdaterState::upToDate));
        QCOMPARE(f.host.requests().first().path, path);
        QCOMPARE(f.updater->isOnProductionManifest(), production);
    }

    // A release host anyone on the path could answer: nothing is asked, the
    // log says why, and the updater stays idle rather than failing a fetch.
    void plainHttpReleaseHostStaysIdle()
    {
        // One numeric address and one host name, both from ranges reserved for examples, so
        // neither form slips past the refusal.
        for (const QString host : { QStringLiteral("http://192.0.2.1"), QStringLiteral("http://example.invalid") }) {
            UpdaterFixture f;
            QVERIFY(f.serveRelease(Json { { "version", "1.8.3" } }));
            f.releaseHost = host;
            QVERIFY(f.initialize());
            // The check is also asked for directly and run to its end; otherwise idle could merely
            // mean that no check had begun yet.
            auto check = startTask(f.updater->checkOnce());
            QVERIFY(runVirtually(f.clock, [&] { return check->done; }));
            QCOMPARE(f.updater->state(), CoachUpdaterState::idle);
            // The recorded states are searched, not just the present one, because a short visit to
            // checking would leave no trace in the final state.
            QVERIFY2(!f.states.contains(CoachUpdaterState::checking), qPrintable(f.lines.join(u'\n')));
            QVERIFY(f.host.requests().isEmpty());
            QVERIFY2(
                !f.lines
                     .filter(
                         QStringLiteral("[CoachUpdater] RELEASE_HOST_URL \"%1/coach/manifest.json\" refused").arg(host))
                     .isEmpty(),
                qPrintable(f.lines.join(u'\n')));
        }
    }

    void waitForManifest_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::addRow("failed check with a cached manifest") << true;
        QTest::addRow("failed check without a cache") << false;
    }
    void waitForManifest()
    {
        QFETCH(bool, cached);
        UpdaterFixture f;
        // A 404 makes the check fail in both rows, so a manifest handed to the waiter can come
        // from the cache alone.
        f.host.setRoute("GET", QStringLiteral("/coach/manifest.json"), ScriptedResponse::json(404, "{}"));
        if (cached) {
            const QByteArray body = R"({"schema":1,"linux":{"version":"1.8.3"},"windows":{"version":"1.8.3"}})";
            // The envelope carries the app, the time, the manifest text and a signature over that
            // same text. It goes into the box before the updater is made, so it is there when the
            // check fails.
            f.box.values.insert(QString::fromLatin1(CoachManifestCache::kEnvelopeKey),
                CoachManifestCache::encodeCacheEnvelope(QString::fromLatin1(kApp), f.clock.now(),
                    QString::fromUtf8(body), hmacSha256Hex(manifestSigningKey(), body)));
        }
        CoachUpdaterService &updater = f.make();
        // Before initialize: none at once.
        auto early = startTask(updater.waitForManifest());
        // No event loop has run since the call, so the wait must have ended within it, and with an
        // empty result.
        QVERIFY(early->done && !*early->value);

        auto init = startTask(updater.initialize());
        // Started without waiting for initialize, so the waiter is already there when the check
        // comes to its end.
        auto wait = startTask(updater.waitForManifest());
        // Real time only: the 30 s limit never passes, so an answer comes
        // from the end of the check.
        QVERIFY(QTest::qWaitFor([&] { return init->done && wait->done; }, 10000));
        // Both rows end in fetchError: a usable cached manifest answers the waiter but does not
        // turn the failed fetch into a success.
        QVERIFY(QTest::qWaitFor([&] { return updater.state() == CoachUpdaterState::fetchError; }, 10000));
        QCOMPARE(wait->value->has_value(), cached);
        if (cached)
            QCOMPARE((*wait->value)->currentPlatformEntry()->version(), QStringLiteral("1.8.3"));
    }

    void waitForManifestGivesUpAfter30s()
    {
        UpdaterFixture f;
        QVERIFY(f.serveRelease(Json { { "version", "1.8.3" } }));
        // Replaces the quick answer set up just before; with that one the check could end before
        // the limit is ever tested.
        f.host.setRoute("GET", QStringLiteral("/coach/manifest.json"), slowed(f));
        CoachUpdaterService &updater = f.make();
        auto init = startTask(updater.initialize());
        // Real time passes here, but less than the late answer needs, so the wait below begins
        // while the check is still open.
        QVERIFY(QTest::qWaitFor([&] { return init->done; }, 5000));
        auto wait = startTask(updater.waitForManifest());
        // One millisecond short of the limit. Events are processed afterwards so that a timer
        // firing too early would have its chance to end the wait.
        f.clock.advance(std::chrono::milliseconds(29'999));
        QCoreApplication::processEvents();
        QVERIFY(!wait->done);
        // This makes exactly 30,000 ms on the fixture's clock, and the wait ends with an empty
        // result.
        f.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(QTest::qWaitFor([&] { return wait->done; }, 2000));
        QVERIFY(!*wait->value);
        QVERIFY(f.logged(QStringLiteral("[CoachUpdater] waitForManifest timed out after 30s")));
        // Giving up the wait does not cancel the check: the late answer still arrives and brings
        // the updater to upToDate.
        QTRY_COMPARE_WITH_TIMEOUT(f.updater->state(), CoachUpdaterState::upToDate, 10000);
    }

    void versionFileAfterThreeWaits()
    {
        UpdaterFixture f;
        // The null version installs a bundle without a VERSION file, the situation in which the
        // updater waits for one to appear.
        QVERIFY(f.installLive(QString()));
        QVERIFY(f.serveRelease(Json { { "version", "1.8.3" } }));
        CoachUpdaterService &updater = f.make();
        auto init = startTask(updater.initialize());
        // The clock moves in single seconds with events run between them, so the updater can look
        // for the file and start its next wait before time moves on.
        for (int waited = 1; waited <= 2; ++waited) {
            f.clock.advance(std::chrono::seconds(1));
            QCoreApplication::processEvents();
        }
        // Initialize itself is held up by these waits, so the installed version is known by the
        // time it is done.
        QVERIFY(!init->done);
        QVERIFY(!f.logged(QStringLiteral("VERSION file appeared")));
        // Written after two looks have failed and before the third second passes, which is why the
        // log says 3s. Closing the file flushes the text so the updater can read it.
        QFile version(coachVersionFilePathFor(f.paths().current));
        QVERIFY(version.open(QIODevice::WriteOnly) && version.write("1.8.3\n") > 0);
        version.close();
        f.clock.advance(std::chrono::seconds(1));
        QVERIFY(QTest::qWaitFor([&] { return init->done; }, 5000));
        QVERIFY2(f.logged(QStringLiteral(
                     "[CoachUpdater] VERSION file appeared after 3s (legacy extraction race resolved): 1.8.3")),
            qPrintable(f.lines.join(u'\n')));
        // The file ends in a newline, which must not become part of the version; the same trimmed
        // text is also stored in the box.
        QCOMPARE(updater.installedVersion(), QStringLiteral("1.8.3"));
        QCOMPARE(f.box.values.value(QStringLiteral("installed_version")).toString(), QStringLiteral("1.8.3"));
    }

    void emptyBundleFolderIsNotWaitedFor()
    {
        // The coach start makes the live folder before anything is installed.
        UpdaterFixture f;
        QVERIFY(QDir().mkpath(f.paths().current));
        CoachUpdaterService &updater = f.make();
        auto init = startTask(updater.initialize());
        // The fixture's clock is never moved here, so had initialize begun to wait for a VERSION
        // file, it would not finish and this line would fail.
        QVERIFY(QTest::qWaitFor([&] { return init->done; }, 5000));
        QVERIFY(!f.logged(QStringLiteral("bundle dir present but no VERSION yet")));
    }

    void secondInitializeAndCheckDoNothing()
    {
        UpdaterFixture f;
        QVERIFY(f.serveRelease(Json { { "version", "1.8.3" } }));
        // The late answer keeps the first check open while the second calls are made.
        f.host.setRoute("GET", QStringLiteral("/coach/manifest.json"), slowed(f));
        CoachUpdaterService &updater = f.make();
        auto first = startTask(updater.initialize());
        QVERIFY(QTest::qWaitFor([&] { return first->done; }, 5000));
        // Initialize is done while the state is still checking: it starts the check but does not
        // wait for its result.
        QCOMPARE(updater.state(), CoachUpdaterState::checking);
        auto second = startTask(updater.initialize());
        auto check = startTask(updater.checkOnce());
        // Both calls return without the event loop running, so neither joins the open check nor
        // starts another.
        QVERIFY(second->done && check->done);
        // The time of the check is stored once the check has ended; finding it here would mean
        // that a repeated call had written it.
        QVERIFY(!f.box.values.contains(QStringLiteral("last_check_at")));
        QTRY_COMPARE_WITH_TIMEOUT(f.updater->state(), CoachUpdaterState::upToDate, 10000);
        QCOMPARE(f.host.requests().size(), 1);
        QVERIFY(f.box.values.contains(QStringLiteral("last_check_at")));
    }

    // A first attempt that times out and a second that succeeds; the second
    // starts 5 s later and notifies its reset even though the state is the
    // same.
    void timeoutThenSuccess()
    {
        UpdaterFixture f;
        QVERIFY(f.installLive(QStringLiteral("1.8.3")));
        QVERIFY(f.serveRelease(Json { { "version", "1.9.0" } }));
        f.busy = true; // keeps the install out of this test
        int attempts = 0;
        CoachUpdaterService::Dependencies deps = f.dependencies();
        deps.download = [&](QString file, std::optional<qint64>, CoachUpdaterService::Progress, QString url) {
            if (++attempts == 1)
                return []() -> QCoro::Task<qint64> {
                    // Thrown inside a coroutine, the exception reaches the updater when it awaits
                    // the task, as a real network timeout would, and not at the call that creates
                    // it.
                    throw DownloadTimeoutException(
                        QStringLiteral("response headers timed out"), std::chrono::seconds(30));
                    // Never reached, but the keyword is what makes this lambda a coroutine;
                    // without it the throw would leave the call directly.
                    co_return 0;
                }();
            return UpdaterFixture::copyDownload(&f, std::move(file), std::move(url));
        };
        f.updater = std::make_unique<CoachUpdaterService>(std::move(deps));
        CoachUpdaterService::Hooks hooks;
        // Set before initialize, so the updater finds the player busy as soon as staging ends and
        // stays at readyToInstall.
        hooks.isPlayerBusy = [&f] { return UpdaterFixture::isBusy(&f); };
        f.updater->setHooks(hooks);
        QList<QPair<CoachUpdaterState, std::chrono::milliseconds>> seen;
        connect(f.updater.get(), &CoachUpdaterService::changed, this, [&] {
            // The time is taken from the fixture's clock, so the gap between attempts can be
            // compared exactly, whatever the speed of the machine.
            seen.append({ f.updater->state(), f.clock.monotonic() });
        });
        auto init = startTask(f.updater->initialize());
        QVERIFY(f.settledIn(CoachUpdaterState::readyToInstall));
        QCOMPARE(attempts, 2);
        QList<CoachUpdaterState> order;
        std::chrono::milliseconds firstDownload {}, secondDownload {};
        for (const auto &[state, at] : seen) {
            // The count is taken before the state is appended: 0 marks the first downloading
            // notice and 2 the third. The notices come at t, t and t + 5000 ms, so the third is
            // the start of the second attempt.
            if (state == CoachUpdaterState::downloading && order.count(state) == 0)
                firstDownload = at;
            if (state == CoachUpdaterState::downloading && order.count(state) == 2)
                secondDownload = at;
            order.append(state);
        }
        // The first attempt notifies its state and its reset; the second only
        // its reset, as the failed attempt left the state at downloading.
        QCOMPARE(order.count(CoachUpdaterState::downloading), 3);
        QCOMPARE(secondDownload - firstDownload, std::chrono::milliseconds(5000));
        // The last four notices, which show that the second attempt went through each stage once
        // and in order.
        const QList<CoachUpdaterState> tail(order.end() - 4, order.end());
        QCOMPARE(tail,
            (QList<CoachUpdaterState> { CoachUpdaterState::verifying, CoachUpdaterState::extracting,
                CoachUpdaterState::smokeChecking, CoachUpdaterState::readyToInstall }));
        QVERIFY(QFileInfo::exists(*f.updater->stagedBinaryPath()));
        QVERIFY(f.updater->stagedBinaryPath()->startsWith(f.paths().staging));
        QCOMPARE(f.updater->progress(), 1.0);
        // Staging leaves the live folder alone: 1.9.0 lies ready beside it while 1.8.3 is still
        // the installed one.
        QCOMPARE(f.versionIn(f.paths().current), QStringLiteral("1.8.3"));
    }

    // A bundle whose bytes differ from the signed digest is never opened as
    // an archive: three attempts, 5 s and 10 s apart, then downloadFailed.
    void threeDigestMismatches()
    {
        UpdaterFixture f;
        QVERIFY(f.installLive(QStringLiteral("1.8.3")));
        // 64 hex digits make a well-formed digest, so the entry is accepted and the mismatch shows
        // only once the bytes have been hashed.
        QVERIFY(f.serveRelease(Json { { "version", "1.9.0" }, { "sha256", std::string(64, 'A') } }));
        QList<std::chrono::milliseconds> startedAt;
        CoachUpdaterService::Dependencies deps = f.dependencies();
        deps.download = [&](QString file, std::optional<qint64>, CoachUpdaterService::Progress, QString url) {
            // Noted at the start of an attempt; as the copying takes no time on the fixture's
            // clock, the differences are the retry delays alone.
            startedAt.append(f.clock.monotonic());
            return UpdaterFixture::copyDownload(&f, std::move(file), std::move(url));
        };
        f.updater = std::make_unique<CoachUpdaterService>(std::move(deps));
        QList<CoachUpdaterState> seen;
        connect(f.updater.get(), &CoachUpdaterService::changed, this, [&] { seen.append(f.updater->state()); });
        auto init = startTask(f.updater->initialize());
        QVERIFY(f.settledIn(CoachUpdaterState::downloadFailed));
        QCOMPARE(startedAt.size(), 3);
        QCOMPARE(startedAt[1] - startedAt[0], std::chrono::milliseconds(5000));
        QCOMPARE(startedAt[2] - startedAt[1], std::chrono::milliseconds(10000));
        QVERIFY(!seen.contains(CoachUpdaterState::extracting));
        // After the last failure neither the staging folder nor the downloaded file may remain, so
        // unverified bytes cannot be picked up later.
        QVERIFY(!QFileInfo::exists(f.paths().staging));
        QVERIFY(!QFileInfo::exists(f.updater->downloadFilePath()));
        QVERIFY2(f.updater->lastErrorText().startsWith(
                     QStringLiteral("CoachUpdaterError: SHA-256 mismatch: manifest=") + QString(64, u'A')),
            qPrintable(f.updater->lastErrorText()));
        // The three attempts lead to a single error report, made when the updater gives up, not
        // one per try.
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors.first().startsWith(QStringLiteral("CoachUpdaterService._downloadAndStage version=1.9.0: ")));
        QCOMPARE(f.versionIn(f.paths().current), QStringLiteral("1.8.3"));
    }

    void bundleWithoutCoachIsNotStaged()
    {
        UpdaterFixture f;
        QVERIFY(f.installLive(QStringLiteral("1.8.3")));
        f.zipPath = f.dir.filePath(QStringLiteral("empty.zip"));
        const std::optional<FakeCoachZip> zip
            = packageFakeCoachZip(f.zipPath, QStringLiteral("1.9.0"), { .withExecutable = false });
        QVERIFY(zip);
        // Digest and size are those of the archive just built, so verification passes and the
        // failure can come only from the extracted content.
        QVERIFY(f.serveRelease(Json { { "version", "1.9.0" }, { "sha256", zip->sha256Hex.toStdString() },
                                   { "size_bytes", zip->size }, { "url", "http://127.0.0.1:1/x.zip" } },
            false));
        QVERIFY(f.initialize());
        QVERIFY(f.settledIn(CoachUpdaterState::downloadFailed));
        QCOMPARE(f.updater->lastErrorText(),
            QStringLiteral("CoachUpdaterError: extract finished but Quorvalis Coach.exe not found in archive"));
    }

    void insufficientDiskSpace()
    {
        UpdaterFixture f;
        QVERIFY(f.installLive(QStringLiteral("1.8.3")));
        QVERIFY(f.serveRelease(Json { { "version", "1.9.0" }, { "size_bytes", 500'000'000 } }));
        f.spaceFree = false;
        QVERIFY(f.initialize());
        QVERIFY(f.settledIn(CoachUpdaterState::downloadFailed));
        // The space asked for is twice the bundle size: 2 x 500,000,000 bytes / 1,048,576 = 953.7
        // MB.
        QCOMPARE(f.updater->lastErrorText(), QStringLiteral("insufficient disk space (need 953.7 MB)"));
        // The space is tested before anything is fetched, so a full disk costs no download.
        QVERIFY(f.downloads.isEmpty());
    }

    void stagingEntryGuard()
    {
        UpdaterFixture f;
        CoachUpdaterService &updater = f.make();
        const CoachPlatformEntry entry = *CoachPlatformEntry::fromJson(Json { { "version", "1.9.0" } });
        // Puts the updater straight into a state, so the guard can be tested without a real
        // download. A second call during a download must answer false and leave the first one
        // running.
        updater.setProgressState(CoachUpdaterState::downloading, 0, 0, 0);
        QVERIFY(!*startTask(updater.downloadAndStage(entry))->value);
        updater.setProgressState(CoachUpdaterState::readyToInstall, 1, 0, 0);
        // With a bundle already staged the answer is true without fetching again. Reading the
        // result at once also shows that the call ends without the event loop.
        QVERIFY(*startTask(updater.downloadAndStage(entry))->value);
        QVERIFY(f.downloads.isEmpty());
    }

    void humanBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The last value below the first unit step; the steps are 1024-based, and gigabytes show
        // two decimals where kilobytes and megabytes show one.
        QTest::addRow("bytes") << qint64(1023) << "1023 B";
        QTest::addRow("kilobytes") << qint64(1024) << "1.0 KB";
        QTest::addRow("megabytes") << qint64(1'048'576) << "1.0 MB";
        QTest::addRow("gigabytes") << qint64(1'073'741'824) << "1.00 GB";
    }
    void humanBytes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(CoachUpdaterService::humanBytes(bytes), text);
    }
};

// Provides a core application without a GUI; its event loop is what the waits above depend on, and
// no display is needed.
QTEST_GUILESS_MAIN(TstCoachUpdaterCheck)
#include "tst_coach_updater_check.moc"
