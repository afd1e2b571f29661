// The settings page's app updates and coach patches sections over scripted
// updaters, a scripted confirm dialog and the manual clock: their texts per
// state, the track switch and reset flows with the code-push cache in a real
// support folder, the restart delay, the coach patch rows, notes, outcomes
// shown once and the busy rule; and what the cache clear refuses to delete.

#include "core/services/app_update/app_update_track.h"
#include "core/services/storage/box.h"
#include "core/services/storage/storage_service.h"
#include "presentation/screens/settings/updates/app_updates_section_controller.h"
#include "presentation/screens/settings/updates/coach_patch_section_controller.h"
#include "presentation/screens/settings/updates/code_push_cache.h"
#include "presentation/screens/settings/updates/update_section_texts.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <qcorosignal.h>

#include <stdexcept>

using namespace quorvalis;
using namespace quorvalis::test;
using namespace quorvalis::update_texts;
using namespace std::chrono_literals;

namespace {

// A fixed noon in UTC is "now" for both rigs and for the expected texts. Changing it changes
// results such as 8 days earlier being Jan 7 and 11:00 being "1h ago".
const QDateTime kNow(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC);

// The dialog as a player answers it: at once when `answer` is set, else
// when told (so a test can close the section while it is up).
class ScriptedConfirm : public QObject
{
    Q_OBJECT

public:
    struct Ask
    {
        QString title;
        QString body;
        QString confirmLabel;
        bool destructive = false;
    };
    QList<Ask> asked;
    // While this is unset a question stays open until reply() is called. It is read when the
    // question is asked, so setting it later does not answer one already open.
    std::optional<bool> answer;

    UpdateSectionsCollaborators::Confirm fn()
    {
        // The question is recorded before any answer is produced, so a test can inspect it while
        // the dialog is still open. The callback captures this object, which must outlive every
        // section that uses it.
        return [this](QString title, QString body, SettingsConfirmOptions options) {
            asked.append({ title, body, options.confirmLabel, options.destructive });
            return answerOf(QPointer<ScriptedConfirm>(this), answer);
        };
    }
    // Only questions already waiting hear this signal. A reply sent before the question was asked
    // is lost.
    void reply(bool value) { Q_EMIT replied(value); }

Q_SIGNALS:
    void replied(bool value);

private:
    // Static, with its data passed by value: a coroutine keeps copies of its parameters across a
    // suspension, so nothing here depends on the callback object that started it.
    static QCoro::Task<bool> answerOf(QPointer<ScriptedConfirm> dialog, std::optional<bool> answer)
    {
        // With a fixed answer the coroutine ends without suspending, so a flow can run through its
        // question without a reply.
        if (answer)
            co_return *answer;
        // Suspends until the next replied signal and takes that signal's single argument as the
        // answer.
        const bool value = co_await qCoro(dialog.data(), &ScriptedConfirm::replied);
        co_return value;
    }
};

// A notifier the scripted services emit on.
class Notifier : public QObject
{
    Q_OBJECT

public:
    // The context is the receiver of the connection, so Qt drops the callback when that object is
    // destroyed and a section that is gone is not called again.
    void watch(QObject *context, std::function<void()> changed)
    {
        connect(this, &Notifier::changed, context, std::move(changed));
    }

Q_SIGNALS:
    void changed();
};

// An already finished task, for calls where a test only needs to count that they were made.
QCoro::Task<> nothing()
{
    co_return;
}

// Both pointers must stay valid until the task ends. The flag is written last, so a test that sees
// it set can rely on the answer being there too.
QCoro::Task<> askAndRecord(bool *done, bool *answer)
{
    *answer = co_await showSettingsConfirm(QStringLiteral("Switch?"), QStringLiteral("Body"));
    *done = true;
}

// Ends at the next changed signal, which lets a test hold a check open for as long as it likes. If
// the gate is already gone it ends at once instead of waiting on nothing.
QCoro::Task<> untilSignal(QPointer<Notifier> gate)
{
    if (gate)
        co_await qCoro(gate.data(), &Notifier::changed);
}

// Since this is a coroutine, the exception is stored in the task and reaches the caller when it
// awaits, not when it makes the call.
QCoro::Task<std::optional<int>> patchOf(std::optional<int> patch, bool fails)
{
    if (fails)
        throw std::runtime_error("no patch metadata");
    co_return patch;
}

// The failure comes before the assignment, so a failed write leaves the stored track exactly as it
// was.
QCoro::Task<> writeOrFail(QString *stored, bool beta, bool fails)
{
    if (fails)
        throw std::runtime_error("disk full");
    *stored = beta ? QStringLiteral("staging") : QStringLiteral("stable");
    co_return;
}

// The app updates section's world: the code-push updater's figures, the
// stored track, a support folder with a code-push cache in it, the loop
// warning and the relaunch, all counted.
struct UpdatesRig
{
    ManualClock clock { kNow };
    ScriptedConfirm confirm;
    Notifier notifier;
    Notifier binaryNotifier;
    Notifier checkGate;
    TempDir dir;
    // The section is handed a copy of these figures at each read, so a test can change a field
    // halfway through and see the new text on the next getter call.
    UpdateSectionsCollaborators::CodePushFigures codePush;
    // Empty means that no version is known. That is a separate case from versionThrows, where the
    // read itself fails, though both must end in the same text.
    std::optional<QString> version = QStringLiteral("1.4.0");
    bool versionThrows = false;
    std::optional<int> patch;
    bool patchThrows = false;
    // Stands in for the stored setting: a write changes it and the next read returns it, so a
    // switch can be followed through both calls.
    QString track = QStringLiteral("stable");
    bool writeFails = false;
    int loopWarningsCleared = 0;
    int relaunches = 0;
    int checks = 0;
    bool holdCheck = false;
    // Left empty, there are no figures for a full update and that section reports itself as not
    // available.
    std::optional<BinaryFigures> binary;
    int binaryChecks = 0;

    QString support() const { return dir.path() + QStringLiteral("/support"); }
    QString cache() const { return codePushCacheFolder(support()); }
    // Looks for the one file the constructor puts two levels down, so it turns false when the
    // cache tree is removed and stays true when a clear is refused or never runs.
    bool cacheExists() const { return QFileInfo::exists(cache() + QStringLiteral("/staged/pack.rcc")); }

    UpdatesRig()
    {
        // mkpath creates the missing parents too, so this one call also makes the support and
        // cache folders. The file object closes when the constructor ends, so the pack is on disk
        // before a test starts.
        QDir().mkpath(cache() + QStringLiteral("/staged"));
        QFile pack(cache() + QStringLiteral("/staged/pack.rcc"));
        pack.open(QIODevice::WriteOnly);
        pack.write("pack");
    }

    // Every callback captures the rig, so declare the rig before the sections built from it.
    // Sections made from separate calls still share the same state.
    UpdateSectionsCollaborators collaborators()
    {
        UpdateSectionsCollaborators c;
        c.codePush = [this] { return codePush; };
        c.checkNow = [this] {
            ++checks;
            // The count goes up when the check is started, not when it ends, so a test can count
            // presses while the first check is still held.
            return holdCheck ? untilSignal(&checkGate) : nothing();
        };
        // Not a coroutine: this throws straight out of the call, while the patch read fails only
        // when awaited. The section has to cope with both ways.
        c.packageVersion = [this] {
            if (versionThrows)
                throw std::runtime_error("no package information");
            return version;
        };
        c.currentPatch = [this] { return patchOf(patch, patchThrows); };
        c.watch = [this](QObject *context, std::function<void()> changed) { notifier.watch(context, changed); };
        c.readTrack = [this] { return track; };
        c.writeTrack = [this](bool beta) { return writeOrFail(&track, beta, writeFails); };
        c.binary = [this] { return binary; };
        c.binaryCheckNow = [this] {
            ++binaryChecks;
            return nothing();
        };
        // A separate notifier from the one above, so a test can announce a change of the full
        // update or of the stored track and see that each one refreshes the row.
        c.watchBinary
            = [this](QObject *context, std::function<void()> changed) { binaryNotifier.watch(context, changed); };
        // The real clearing code works on the rig's folder, without a log target. A refusal is
        // therefore silent here and shows only in cacheExists().
        c.clearCodePushCache = [this] { clearCodePushCache(support(), {}); };
        c.clearLoopWarning = [this] {
            ++loopWarningsCleared;
            return nothing();
        };
        c.relaunch = [this] {
            ++relaunches;
            return nothing();
        };
        c.confirm = confirm.fn();
        c.clock = &clock;
        return c;
    }
};

// The coach patch service as the section sees it, with its calls counted.
struct PatchRig
{
    ManualClock clock { kNow };
    ScriptedConfirm confirm;
    Notifier notifier;
    CoachPatchFigures figures;
    int fetches = 0;
    int checks = 0;
    int resets = 0;
    int consumed = 0;
    // Keeps the requested channels in order, so a test sees both how often a switch was sent and
    // with which value.
    QStringList switches;

    PatchRig()
    {
        // Without plugin state the section counts as never run and is busy, which would block
        // every action. The rig therefore starts with a coach that has run on the production
        // channel.
        figures.hasPluginState = true;
        figures.binaryVersion = QStringLiteral("1.8.3");
        figures.channel = QStringLiteral("production");
    }

    CoachPatchSectionCollaborators collaborators()
    {
        CoachPatchSectionCollaborators c;
        c.read = [this] { return figures; };
        c.fetchStatus = [this] {
            ++fetches;
            return nothing();
        };
        c.checkForPatchNow = [this] {
            ++checks;
            return nothing();
        };
        c.switchEnv = [this](QString channel) {
            switches << channel;
            return nothing();
        };
        c.resetPatches = [this] {
            ++resets;
            return nothing();
        };
        // Consuming also clears the outcome in the shared figures. That is what keeps a second
        // section, or a second notification, from finding the same outcome again.
        c.consumeCheckOutcome = [this] {
            ++consumed;
            figures.outcome = CoachPatchFigures::Outcome::none;
        };
        c.watch = [this](QObject *context, std::function<void()> changed) { notifier.watch(context, changed); };
        c.confirm = confirm.fn();
        c.clock = &clock;
        return c;
    }
};

// Returns the value of the first line with this label. A missing line gives a marker text, so it
// cannot be mistaken for a line that is there with an empty value.
QString valueOf(const QVariantList &lines, const QString &label)
{
    for (const QVariant &line : lines) {
        const QVariantMap map = line.toMap();
        if (map.value(QStringLiteral("label")).toString() == label)
            return map.value(QStringLiteral("value")).toString();
    }
    return QStringLiteral("<absent>");
}

} // namespace

class TestSettingsUpdates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Month names and the AM/PM clock in the expected texts come from this locale. Without it the
    // results would follow the settings of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The question's own answer object is gone by the time the wait
    // resumes; the waiter still hears the answer (here: no dialog host).
    void theConfirmationAnswersItsWaiter()
    {
        bool done = false;
        // Starts as true, so finding false at the end proves that an answer was really written.
        bool answer = true;
        QCoro::Task<> ask = askAndRecord(&done, &answer);
        QTRY_VERIFY(done);
        QVERIFY(!answer);
    }

    void relativeTimes_data()
    {
        QTest::addColumn<std::optional<QDateTime>>("time");
        QTest::addColumn<QString>("text");
        QTest::addRow("none") << std::optional<QDateTime>() << "Never";
        QTest::addRow("30 s") << std::optional(kNow.addSecs(-30)) << "Just now";
        // Ages are cut down, not rounded: 90 s is 1.5 minutes and reads as 1.
        QTest::addRow("90 s") << std::optional(kNow.addSecs(-90)) << "1m ago";
        QTest::addRow("59 min") << std::optional(kNow.addSecs(-59 * 60)) << "59m ago";
        QTest::addRow("5 h") << std::optional(kNow.addSecs(-5 * 3600)) << "5h ago";
        // 30 hours is past one full day but short of two, and the moment, 06:00 on Jan 14, also
        // lies on the previous calendar day.
        QTest::addRow("30 h") << std::optional(kNow.addSecs(-30 * 3600)) << "Yesterday";
        QTest::addRow("3 days") << std::optional(kNow.addDays(-3)) << "3d ago";
        // At 3 days the text still counts days; at 8 days it has become a date with its year.
        QTest::addRow("8 days") << std::optional(kNow.addDays(-8)) << "Jan 7, 2026";
        // A time ahead of now has no age, so it gets a date and clock time instead: 12:00 plus 3 h
        // and 300 s is 3:05 PM.
        QTest::addRow("future") << std::optional(kNow.addSecs(3 * 3600 + 300)) << "Jan 15, 3:05 PM";
    }

    void relativeTimes()
    {
        QFETCH(std::optional<QDateTime>, time);
        QFETCH(QString, text);
        QCOMPARE(relativeTime(time, kNow), text);
    }

    void lastCheckedTexts_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<QString>("text");
        QTest::addRow("absent") << std::optional<QString>() << "Never";
        QTest::addRow("empty") << std::optional<QString>(QString()) << "Never";
        // 11:58:30 is 90 s before the fixed noon, so the stored text passes through the same
        // relative wording as a real time value.
        QTest::addRow("iso with zone") << std::optional<QString>("2026-01-15T11:58:30Z") << "1m ago";
        // A blank in place of the T still has to be read as a time, not shown as raw text.
        QTest::addRow("iso with a blank") << std::optional<QString>("2026-01-14 06:00:00") << "Yesterday";
        // Text that cannot be read as a time comes back unchanged, markup included.
        QTest::addRow("not a time") << std::optional<QString>("<b>soon</b>") << "<b>soon</b>";
        // 2^20 = 1,048,576 characters are cut so that the ellipsis counts towards the limit:
        // kShownTextLimit - 1 letters plus one sign.
        QTest::addRow("huge") << std::optional<QString>(QString(1 << 20, u'x'))
                              << QString(kShownTextLimit - 1, u'x') + QStringLiteral("…");
    }

    void lastCheckedTexts()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(QString, text);
        QCOMPARE(lastCheckedText(stored, kNow), text);
    }

    void fullUpdateStatus_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("applyRequested");
        QTest::addColumn<QString>("blockedReason");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("busy");
        QTest::addRow("idle") << "idle" << 0.0 << false << ""
                              << ""
                              << "Up to date" << false;
        QTest::addRow("checking") << "checking" << 0.0 << false << ""
                                  << ""
                                  << "Checking…" << true;
        QTest::addRow("available") << "available" << 0.0 << false << ""
                                   << ""
                                   << "Update available" << false;
        // The percentage is floored: 0.379 gives 37, where rounding would give 38.
        QTest::addRow("downloading floors") << "downloading" << 0.379 << false << ""
                                            << ""
                                            << "Downloading 37%" << true;
        // Converting NaN to an integer is undefined in C++, so the code has to catch it first and
        // show 0.
        QTest::addRow("downloading nan") << "downloading" << qQNaN() << false << ""
                                         << ""
                                         << "Downloading 0%" << true;
        QTest::addRow("verifying") << "verifying" << 1.0 << false << ""
                                   << ""
                                   << "Verifying download" << true;
        QTest::addRow("ready") << "ready" << 1.0 << false << ""
                               << ""
                               << "Ready. Restart to update" << false;
        // The waiting text needs both a requested install and a reason that blocks it. The next
        // row has the request without a reason and falls back to the plain restart text.
        QTest::addRow("ready, held back") << "ready" << 1.0 << true << "Dota 2 is running"
                                          << ""
                                          << "Ready. Waiting for Dota 2 to close" << false;
        QTest::addRow("ready, asked, free") << "ready" << 1.0 << true << ""
                                            << ""
                                            << "Ready. Restart to update" << false;
        QTest::addRow("applying") << "applying" << 1.0 << true << ""
                                  << ""
                                  << "Installing…" << true;
        QTest::addRow("failed") << "failed" << 0.0 << false << ""
                                << "signature"
                                << "Failed (signature): bad signature" << false;
        QTest::addRow("failed, no stage") << "failed" << 0.0 << false << ""
                                          << ""
                                          << "Failed (unknown): bad signature" << false;
    }

    void fullUpdateStatus()
    {
        QFETCH(QString, state);
        QFETCH(double, progress);
        QFETCH(bool, applyRequested);
        QFETCH(QString, blockedReason);
        QFETCH(QString, stage);
        QFETCH(QString, status);
        QFETCH(bool, busy);
        BinaryFigures f;
        f.state = state;
        f.progress = progress;
        f.applyRequested = applyRequested;
        // An empty column leaves the reason unset, which is how figures with nothing in the way
        // look.
        if (!blockedReason.isEmpty())
            f.blockedReason = blockedReason;
        f.stage = stage;
        // Set for every state on purpose: only "failed" may show it, so a leftover message must
        // not leak into the other texts.
        f.failure = QStringLiteral("bad signature");
        QCOMPARE(binaryStatus(f), status);
        QCOMPARE(binaryStatusIsError(f), state == u"failed");

        // The same figures now go through the controller, so its status, label and button have to
        // agree with the free functions checked above.
        UpdatesRig rig;
        rig.binary = f;
        BinaryUpdateSettingsSectionController row(rig.collaborators());
        QVERIFY(row.available());
        QCOMPARE(row.status(), status);
        // Every busy state gives the button the same label, downloading and installing included;
        // the detail stays in the status text.
        QCOMPARE(row.checkLabel(), busy ? QStringLiteral("Checking…") : QStringLiteral("Check version"));
        QCOMPARE(row.checkEnabled(), !busy);
        // Called directly, past the disabled button. The controller itself has to ignore it while
        // busy, so the count stays 0 for those rows.
        row.checkNow();
        QCOMPARE(rig.binaryChecks, busy ? 0 : 1);
    }

    void fullUpdateLines()
    {
        UpdatesRig rig;
        BinaryUpdateSettingsSectionController absent(rig.collaborators());
        QVERIFY(!absent.available());

        BinaryFigures f;
        f.installedVersion = QStringLiteral("1.4.0");
        f.channel = QStringLiteral("staging");
        rig.binary = f;
        // The first section was built without figures and this one with them, so both answers of
        // available() are covered.
        BinaryUpdateSettingsSectionController row(rig.collaborators());
        QCOMPARE(row.appVersion(), "1.4.0 Beta");
        QCOMPARE(row.releaseChannel(), "Beta");
        QCOMPARE(row.latestRelease(), "Up to date");
        QCOMPARE(row.lastChecked(), "Never");

        QSignalSpy changes(&row, &BinaryUpdateSettingsSectionController::changed);
        // The channel is still staging here, yet the expected version is a bare dash: an unknown
        // version gets no "Beta" suffix.
        f.installedVersion = QString::fromUtf8(kDash);
        f.offerVersion = QStringLiteral("1.5.0");
        f.lastCheckAt = QDateTime(QDate(2026, 3, 2), QTime(9, 5), Qt::UTC);
        rig.binary = f;
        // One notification must give exactly one changed signal. Nothing is polled, so the rows
        // shown would stay old without it.
        Q_EMIT rig.binaryNotifier.changed();
        QCOMPARE(changes.size(), 1);
        // The stored track changes the first two lines too.
        Q_EMIT rig.notifier.changed();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(row.appVersion(), "—");
        QCOMPARE(row.latestRelease(), "1.5.0");
        QCOMPARE(row.lastChecked(), "Mar 2, 9:05 AM");
        f.channel = QStringLiteral("production");
        f.installedVersion = QStringLiteral("1.4.0");
        // No signal follows this change, and the getters must still return the new values: they
        // read the figures at each call and keep no copy.
        rig.binary = f;
        QCOMPARE(row.appVersion(), "1.4.0");
        QCOMPARE(row.releaseChannel(), "Stable");
    }

    void versionRowReadsTheRunningBuild_data()
    {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<bool>("versionThrows");
        QTest::addColumn<std::optional<int>>("patch");
        QTest::addColumn<bool>("patchThrows");
        QTest::addColumn<QString>("track");
        QTest::addColumn<QString>("text");
        const auto none = std::optional<int>();
        const auto v = std::optional<QString>("1.4.0");
        QTest::addRow("no patch") << v << false << none << false << "stable"
                                  << "Version 1.4.0, baseline. Last checked Never.";
        QTest::addRow("patch") << v << false << std::optional(7) << false << "stable"
                               << "Version 1.4.0, Patch 7. Last checked Never.";
        // A patch number that cannot be read is treated like none at all, so the row says baseline
        // and does not fail as a whole.
        QTest::addRow("patch unreadable") << v << false << none << true << "stable"
                                          << "Version 1.4.0, baseline. Last checked Never.";
        QTest::addRow("beta") << v << false << none << false << "staging"
                              << "Version 1.4.0 Beta, baseline. Last checked Never.";
        // Blanks around the stored track and its letter case are ignored, so " Staging " still
        // means beta.
        QTest::addRow("beta, other case") << v << false << none << false << " Staging "
                                          << "Version 1.4.0 Beta, baseline. Last checked Never.";
        // Without a version the patch and the channel are left out too: patch 7 and the staging
        // track are set here, but both places show a dash.
        QTest::addRow("version unreadable")
            << std::optional<QString>() << false << std::optional(7) << false << "staging"
            << "Version —, —. Last checked Never.";
        QTest::addRow("version throws") << v << true << std::optional(7) << false << "staging"
                                        << "Version —, —. Last checked Never.";
    }

    void versionRowReadsTheRunningBuild()
    {
        QFETCH(std::optional<QString>, version);
        QFETCH(bool, versionThrows);
        QFETCH(std::optional<int>, patch);
        QFETCH(bool, patchThrows);
        QFETCH(QString, track);
        QFETCH(QString, text);
        UpdatesRig rig;
        rig.version = version;
        rig.versionThrows = versionThrows;
        rig.patch = patch;
        rig.patchThrows = patchThrows;
        rig.track = track;
        AppUpdatesSectionController section(rig.collaborators());
        // The constructor reads nothing about the build, so the row starts with dashes until the
        // read has finished.
        QCOMPARE(section.versionText(), QStringLiteral("Version —, —. Last checked Never."));
        test::waitFor(section.readRunningBuild());
        QCOMPARE(section.versionText(), text);
    }

    void checkNowFollowsTheUpdater()
    {
        UpdatesRig rig;
        // The check stays open until the gate signals, which gives the test time to look at the
        // state in between.
        rig.holdCheck = true;
        AppUpdatesSectionController section(rig.collaborators());
        QCOMPARE(section.checkLabel(), "Check now");
        QVERIFY(section.checkEnabled());

        section.checkNow();
        QCOMPARE(rig.checks, 1);
        QCOMPARE(section.checkLabel(), "Checking…");
        QVERIFY(!section.checkEnabled());
        // A second press during a running check must not start another one, so the count stays at
        // 1.
        section.checkNow();
        QCOMPARE(rig.checks, 1);
        // The updater reports its own download meanwhile.
        rig.codePush.activity = CodePushActivity::downloading;
        // No notification is sent; label and text come from the figures at the moment they are
        // read, so 40 shows up at once.
        rig.codePush.progress = 40;
        rig.codePush.lastCheckedAt = QDateTime(QDate(2026, 1, 15), QTime(11, 30), Qt::UTC);
        QCOMPARE(section.checkLabel(), "Checking… 40%");
        // This row shows a date and clock time even for a check half an hour ago, not the relative
        // wording used by the coach section.
        QCOMPARE(section.versionText(), "Version —, —. Last checked Jan 15, 11:30 AM.");
        // A failed updater is not busy, so once the check itself ends the button has to be free
        // for another try.
        rig.codePush.activity = CodePushActivity::failed;
        Q_EMIT rig.checkGate.changed();
        // The check ends: the build is read again and the button is free.
        QTRY_COMPARE(section.checkLabel(), QStringLiteral("Check now"));
        QVERIFY(section.checkEnabled());
        // The dashes are gone although the test never called readRunningBuild(): the end of a
        // check reads the build again.
        QCOMPARE(section.versionText(), "Version 1.4.0, baseline. Last checked Jan 15, 11:30 AM.");
    }

    void trackSwitch_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<bool>("closedFirst");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<bool>("changed");
        QTest::addRow("confirmed") << true << false << false << "staging" << true;
        QTest::addRow("cancelled") << false << false << false << "stable" << false;
        // When the write fails the flow must stop there: the cache stays, the loop warning is not
        // cleared and no restart is offered.
        QTest::addRow("write fails") << true << true << false << "stable" << false;
        // The answer is yes, but it reaches a closed section, so it must have no effect.
        QTest::addRow("section gone during the question") << true << false << true << "stable" << false;
    }

    void trackSwitch()
    {
        QFETCH(bool, answer);
        QFETCH(bool, writeFails);
        QFETCH(bool, closedFirst);
        QFETCH(QString, storedAfter);
        QFETCH(bool, changed);
        UpdatesRig rig;
        rig.writeFails = writeFails;
        AppUpdatesSectionController section(rig.collaborators());
        // No answer is set, so the flow stops at the question and returns here with the dialog
        // open. That leaves room to close the section first.
        section.switchTrack(true);
        QCOMPARE(rig.confirm.asked.size(), 1);
        QCOMPARE(rig.confirm.asked[0].title, "Switch to the beta channel?");
        QCOMPARE(rig.confirm.asked[0].body,
            "You will receive updates earlier, including untested patches. Switching clears cached updates.");
        QCOMPARE(rig.confirm.asked[0].confirmLabel, "Continue");
        QVERIFY(!rig.confirm.asked[0].destructive);
        if (closedFirst)
            section.close();
        rig.confirm.reply(answer);

        QTRY_COMPARE(rig.track, storedAfter);
        // In the rows where the track stays stable the wait above passes at once. These 10 ms give
        // a wrong, late write the chance to happen before the second look.
        QTest::qWait(10);
        QCOMPARE(rig.track, storedAfter);
        QCOMPARE(section.beta(), changed);
        QCOMPARE(rig.cacheExists(), !changed);
        QCOMPARE(rig.loopWarningsCleared, changed ? 1 : 0);
        QCOMPARE(section.restartPending(), changed);
        QCOMPARE(section.resultLine()->text(), changed ? AppUpdatesSectionController::kChannelChanged : QString());
        // A switch only marks a restart as pending. The relaunch is left to the player, unlike
        // after a reset.
        QCOMPARE(rig.relaunches, 0);
        if (changed) {
            rig.clock.advance(2000ms);
            QCOMPARE(section.resultLine()->text(), QString());
            QCOMPARE(section.betaDescription(),
                "On. Beta channel: patches arrive before they reach stable and may be untested.");
        }
    }

    void switchingBackAsksForStable()
    {
        UpdatesRig rig;
        rig.track = QStringLiteral("staging");
        rig.confirm.answer = true;
        AppUpdatesSectionController section(rig.collaborators());
        // With the answer set beforehand the whole switch runs to its end inside this wait, so its
        // results can be checked right after it.
        test::waitFor(section.switchTrackTask(false));
        // value(0) gives an empty record when nothing was asked, so the comparison fails cleanly
        // where an index into an empty list would stop the program.
        QCOMPARE(rig.confirm.asked.value(0).title, "Switch to the stable channel?");
        QCOMPARE(rig.confirm.asked.value(0).body,
            "You will only receive validated stable updates. Switching clears cached updates.");
        QCOMPARE(rig.track, "stable");
        QCOMPARE(section.betaDescription(), "Off. Stable channel: only validated updates.");
    }

    void resetAndRestartWaitTheirDelay()
    {
        UpdatesRig rig;
        rig.confirm.answer = false;
        AppUpdatesSectionController section(rig.collaborators());
        test::waitFor(section.resetTask());
        QCOMPARE(rig.confirm.asked.value(0).title, "Reset updates?");
        QCOMPARE(rig.confirm.asked.value(0).confirmLabel, "Reset and restart");
        QVERIFY(rig.confirm.asked.value(0).destructive);
        // Far beyond the 300 ms restart delay, so a relaunch scheduled in spite of the "no" would
        // show up here.
        rig.clock.advance(1000ms);
        QCOMPARE(rig.relaunches, 0);
        QVERIFY(rig.cacheExists());

        // Confirmed, with no patch ready: the caches go, then the restart
        // 300 ms later.
        rig.confirm.answer = true;
        // The task ends when the caches are gone and the restart is scheduled. The relaunch itself
        // waits on the manual clock and needs the advances below.
        test::waitFor(section.resetTask());
        QVERIFY(!rig.cacheExists());
        QCOMPARE(rig.loopWarningsCleared, 1);
        // 299 ms must not be enough and 1 ms more must be, which fixes the delay at exactly 300
        // ms.
        rig.clock.advance(299ms);
        QCOMPARE(rig.relaunches, 0);
        rig.clock.advance(1ms);
        QCOMPARE(rig.relaunches, 1);

        // Restarting directly goes through the same delay, so the count moves from 1 to 2 only
        // after another 299 + 1 ms.
        section.restartNow();
        rig.clock.advance(299ms);
        QCOMPARE(rig.relaunches, 1);
        rig.clock.advance(1ms);
        QCOMPARE(rig.relaunches, 2);
    }

    void storedTrackShowsOnTheSwitch_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("beta");
        QTest::addRow("staging") << QVariant("staging") << true;
        QTest::addRow("Staging") << QVariant("Staging") << true;
        QTest::addRow("stable") << QVariant("stable") << false;
        // Reads like a number too large for a double, but it is stored as text and is simply a
        // name other than staging.
        QTest::addRow("1e309") << QVariant("1e309") << false;
        // A stored value of the wrong type must count as not beta and may not break the read.
        QTest::addRow("a number") << QVariant(qint64(7)) << false;
        QTest::addRow("markup") << QVariant("<b>staging</b>") << false;
    }

    void storedTrackShowsOnTheSwitch()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, beta);
        TempDir dir;
        ManualClock clock;
        StorageService storage(dir.path(), clock, nullptr);
        test::waitFor(storage.initialize());
        // The stored type matters, so a number goes in as a number. Turning everything into text
        // would hide the case where the setting does not hold a string.
        if (stored.typeId() == QMetaType::LongLong)
            storage.updateSettingsBox().put(QStringLiteral("track"), stored.toLongLong());
        else
            storage.updateSettingsBox().put(QStringLiteral("track"), stored.toString());
        UpdatesRig rig;
        UpdateSectionsCollaborators c = rig.collaborators();
        // Replaces the rig's plain string with the real reader over real storage. The lambda
        // refers to that storage, so it is declared before the section.
        c.readTrack = [&storage] { return AppUpdateTrack::read(&storage); };
        AppUpdatesSectionController section(std::move(c));
        QCOMPARE(section.beta(), beta);
    }

    void cacheClearDeletesOnlyItsFolder()
    {
        TempDir dir;
        const QString support = dir.path() + QStringLiteral("/support");
        const QString outside = dir.path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(codePushCacheFolder(support) + QStringLiteral("/current")));
        QVERIFY(QDir().mkpath(outside));
        QFile keep(outside + QStringLiteral("/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // A link inside the cache is deleted as a link.
        QVERIFY(QFile::link(outside, codePushCacheFolder(support) + QStringLiteral("/current/link")));
        // A neighbour of the cache folder, to show that the clear does not reach the rest of the
        // support folder.
        QFile other(support + QStringLiteral("/quorvalis.lock"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        QStringList lines;
        clearCodePushCache(support, [&](const QString &line) { lines << line; });
        QVERIFY(!QFileInfo::exists(codePushCacheFolder(support)));
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
        QVERIFY(QFileInfo::exists(support + QStringLiteral("/quorvalis.lock")));
        QCOMPARE(lines, QStringList { "[AppUpdates] Cleared code-push cache at " + codePushCacheFolder(support) });

        // Nothing there: nothing to do, nothing failed.
        lines.clear();
        // The second call finds no cache folder. That is neither a success nor a failure to
        // report, so the log stays empty.
        clearCodePushCache(support, [&](const QString &line) { lines << line; });
        QVERIFY(lines.isEmpty());
    }

    void cacheClearRefuses_data()
    {
        // The kind picks the branch that sets up and tries the removal; the checks after the
        // branches are shared by all rows.
        QTest::addColumn<QString>("kind");
        QTest::addRow("the cache is a link") << "link";
        QTest::addRow("a folder outside the support folder") << "outside";
        QTest::addRow("a path that climbs out") << "climb";
        QTest::addRow("a relative support folder") << "relative";
        QTest::addRow("no support folder") << "empty";
        QTest::addRow("the cache is a file") << "file";
    }

    void cacheClearRefuses()
    {
        QFETCH(QString, kind);
        TempDir dir;
        const QString support = dir.path() + QStringLiteral("/support");
        const QString outside = dir.path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(support));
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/code_push")));
        QFile keep(outside + QStringLiteral("/code_push/keep.txt"));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();

        // An empty value would mean that the folder was removed, and a text is the reason for
        // refusing. Starting empty makes a branch that sets nothing fail at the end.
        std::optional<QString> refusal;
        if (kind == u"link") {
            // This case goes through the outer function, so it also covers how a refusal is
            // logged: one line, marked as non-fatal, with nothing thrown.
            QVERIFY(QFile::link(outside + QStringLiteral("/code_push"), codePushCacheFolder(support)));
            QStringList lines;
            clearCodePushCache(support, [&](const QString &line) { lines << line; });
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines[0].startsWith("[AppUpdates] Cache clear failed (non-fatal): "), qPrintable(lines[0]));
            // The link itself has to stay as well. Refusing means touching neither the link nor
            // the folder behind it.
            QVERIFY(QFileInfo(codePushCacheFolder(support)).isSymLink());
            refusal = lines[0];
        } else if (kind == u"outside") {
            refusal = removeCacheFolder(outside + QStringLiteral("/code_push"), support);
        } else if (kind == u"climb") {
            // As plain text this path begins with the support folder, so a simple prefix check
            // would accept it. Only after resolving the ".." does it turn out to lie outside.
            refusal = removeCacheFolder(support + QStringLiteral("/../outside/code_push"), support);
        } else if (kind == u"relative") {
            // Folder and parent match here, but what a relative path means depends on the current
            // directory, so it is refused before that question comes up.
            refusal = removeCacheFolder(QStringLiteral("support/code_push"), QStringLiteral("support"));
        } else if (kind == u"empty") {
            refusal = removeCacheFolder(codePushCacheFolder(QString()), QString());
        } else {
            // Something that is not a folder stands at the right place. It must be left alone,
            // which the isFile check confirms.
            QFile file(codePushCacheFolder(support));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            refusal = removeCacheFolder(codePushCacheFolder(support), support);
            QVERIFY(QFileInfo(codePushCacheFolder(support)).isFile());
        }
        QVERIFY(refusal.has_value());
        // Checked for every kind, so even a refusal that came too late, after something was
        // deleted, would be noticed.
        QVERIFY(QFileInfo::exists(outside + QStringLiteral("/code_push/keep.txt")));
    }

    void patchRows_data()
    {
        QTest::addColumn<bool>("hasState");
        QTest::addColumn<std::optional<QString>>("patch");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("killSwitch");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("codeBuild");
        QTest::addColumn<QString>("channelText");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("busy");
        const QString absent = QStringLiteral("<absent>");
        // Without plugin state the patch release is unknown, a missing channel reads as
        // production, and the section is busy so that no action can start.
        QTest::addRow("never ran") << false << std::optional<QString>() << false << false << ""
                                   << "Unknown" << absent << "Production" << CoachPatchSectionController::kNeverRanNote
                                   << true;
        // An empty patch name means the bundled code is running. That differs from the row above,
        // where no name is known at all.
        QTest::addRow("bundled code") << true << std::optional<QString>("") << false << false << "production"
                                      << "None, bundled code" << absent << "Production"
                                      << "" << false;
        QTest::addRow("patched, live") << true << std::optional<QString>("1.8.3-p4") << true << false << "staging"
                                       << "1.8.3-p4"
                                       << "abc123"
                                       << "Beta"
                                       << "" << false;
        QTest::addRow("kill switch") << true << std::optional<QString>("1.8.3-p4") << true << true << "staging"
                                     << "1.8.3-p4"
                                     << "abc123"
                                     << "Beta" << CoachPatchSectionController::kKillSwitchNote << false;
        // Two rules in one row: a kill switch counts only with live status, and the channel must
        // match "staging" exactly. "Staging" stays production here, while the app's own track
        // ignores case.
        QTest::addRow("kill switch not live") << true << std::optional<QString>("p4") << false << true << "Staging"
                                              << "p4" << absent << "Production"
                                              << "" << false;
    }

    void patchRows()
    {
        QFETCH(bool, hasState);
        QFETCH(std::optional<QString>, patch);
        QFETCH(bool, live);
        QFETCH(bool, killSwitch);
        QFETCH(QString, channel);
        QFETCH(QString, release);
        QFETCH(QString, codeBuild);
        QFETCH(QString, channelText);
        QFETCH(QString, warning);
        QFETCH(bool, busy);
        PatchRig rig;
        rig.figures.hasPluginState = hasState;
        rig.figures.patchVersion = patch;
        rig.figures.liveStatusAvailable = live;
        rig.figures.killSwitch = killSwitch;
        // The build and the note are set for every row, so when they are missing from the result
        // it is the lack of live status that hid them.
        rig.figures.codeBuild = QStringLiteral("abc123");
        rig.figures.versionNote = QStringLiteral("Patch 4 of build 1.8.3");
        // An empty column stands for a channel that was never stored, because the figures hold an
        // optional and not an empty name.
        rig.figures.channel = channel.isEmpty() ? std::nullopt : std::optional(channel);
        // One hour before the fixed noon, hence "1h ago" below; the install date 8 days back
        // becomes "Jan 7, 2026".
        rig.figures.lastCheck = QStringLiteral("2026-01-15T11:00:00Z");
        rig.figures.installedAt = kNow.addDays(-8);
        CoachPatchSectionController section(rig.collaborators());
        const QVariantList lines = section.lines();
        QCOMPARE(valueOf(lines, "Binary version"), "1.8.3");
        QCOMPARE(valueOf(lines, "Patch release"), release);
        QCOMPARE(valueOf(lines, "Code build"), codeBuild);
        QCOMPARE(valueOf(lines, "Patch channel"), channelText);
        QCOMPARE(valueOf(lines, "Last checked"), "1h ago");
        QCOMPARE(valueOf(lines, "Patch installed"), "Jan 7, 2026");
        QCOMPARE(section.versionNote(), live ? QStringLiteral("Patch 4 of build 1.8.3") : QString());
        QCOMPARE(section.warning(), warning);
        QCOMPARE(section.busy(), busy);
        QCOMPARE(section.beta(), channel == u"staging");
    }

    void patchNotesWhileFailingAndRestarting()
    {
        PatchRig rig;
        rig.figures.binaryVersion.reset();
        rig.figures.state = CoachPatchFigures::State::failed;
        // About a million characters, to show that the error is cut to the shown limit before it
        // reaches the page.
        rig.figures.error = QString(1 << 20, u'e');
        CoachPatchSectionController section(rig.collaborators());
        QCOMPARE(valueOf(section.lines(), "Binary version"), "Unknown");
        QCOMPARE(section.errorText().size(), kShownTextLimit);
        QCOMPARE(section.checkLabel(), "Check now");
        // A failure leaves the section free, so the player can check again.
        QVERIFY(!section.busy());
        // The error text is still in the figures, but it belongs to the failed state only and must
        // vanish as soon as the state moves on.
        rig.figures.state = CoachPatchFigures::State::restarting;
        QCOMPARE(section.errorText(), QString());
        QCOMPARE(section.restartingText(),
            "The coach is restarting. This can take up to 90 seconds on the first launch after an update.");
        // The state stays the same; this flag alone changes the sentence and turns the button
        // label into "Restarting…".
        rig.figures.waitingForRestart = true;
        QCOMPARE(section.restartingText(), "Coach is restarting — will check when it's back");
        QCOMPARE(section.checkLabel(), "Restarting…");
    }

    void busyDisablesAllThree_data()
    {
        // The states travel as plain integers and are cast back in the test, so the enum needs no
        // metatype declaration.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("label");
        QTest::addRow("checking") << int(CoachPatchFigures::State::checking) << "Checking…";
        QTest::addRow("switching") << int(CoachPatchFigures::State::switching) << "Switching…";
        QTest::addRow("resetting") << int(CoachPatchFigures::State::resetting) << "Resetting…";
    }

    void busyDisablesAllThree()
    {
        QFETCH(int, state);
        QFETCH(QString, label);
        PatchRig rig;
        // Any question would be answered with yes, so an action that slipped past the busy rule
        // would run through and be counted below.
        rig.confirm.answer = true;
        rig.figures.state = static_cast<CoachPatchFigures::State>(state);
        CoachPatchSectionController section(rig.collaborators());
        QVERIFY(section.busy());
        QCOMPARE(section.checkLabel(), label);
        section.checkNow();
        section.switchChannel(true);
        section.resetPatches();
        // Gives work that was only queued the chance to run, so the zeros below do not just mean
        // that it was too early.
        QTest::qWait(10);
        QCOMPARE(rig.checks, 0);
        QVERIFY(rig.switches.isEmpty());
        QCOMPARE(rig.resets, 0);
        // Busy is checked before the question, so the player is never asked about something that
        // cannot start.
        QVERIFY(rig.confirm.asked.isEmpty());
    }

    void outcomeShownOnce_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError");
        using O = CoachPatchFigures::Outcome;
        QTest::addRow("up to date") << int(O::upToDate) << ""
                                    << ""
                                    << "The coach is on the latest patch" << false;
        QTest::addRow("updated") << int(O::updated) << ""
                                 << ""
                                 << "New coach patch downloaded and applied" << false;
        // Shown as an error although the service itself is idle in this row: the colour follows
        // the outcome, not the state.
        QTest::addRow("unauthorized") << int(O::unauthorized) << ""
                                      << ""
                                      << "Coach needs a restart to accept updates" << true;
        QTest::addRow("failed") << int(O::failed) << "HTTP 500"
                                << ""
                                << "HTTP 500" << true;
        // A failed outcome without any text from the service falls back to a general sentence, so
        // the line does not stay blank.
        QTest::addRow("failed, no text") << int(O::failed) << ""
                                         << ""
                                         << "The patch check failed. Try again." << true;
        // A check that did not take place is no error. The service's own message is preferred, and
        // the next row shows the fallback.
        QTest::addRow("not checked") << int(O::notChecked) << ""
                                     << "Coach is busy"
                                     << "Coach is busy" << false;
        QTest::addRow("not checked, no text") << int(O::notChecked) << ""
                                              << ""
                                              << "The coach could not check for patches right now." << false;
    }

    void outcomeShownOnce()
    {
        QFETCH(int, outcome);
        QFETCH(QString, error);
        QFETCH(QString, message);
        QFETCH(QString, text);
        QFETCH(bool, isError);
        PatchRig rig;
        CoachPatchSectionController section(rig.collaborators());
        section.open();
        QCOMPARE(rig.fetches, 1);
        // While the check still runs, nothing is reported or consumed.
        rig.figures.state = CoachPatchFigures::State::checking;
        // The outcome is already there while the state still says checking. It must be left for
        // later, because consuming it now would lose the report.
        rig.figures.outcome = static_cast<CoachPatchFigures::Outcome>(outcome);
        Q_EMIT rig.notifier.changed();
        QCOMPARE(rig.consumed, 0);

        // The state is derived from the error column, so only the row with "HTTP 500" ends in
        // failed; the others end idle.
        rig.figures.state = error.isEmpty() ? CoachPatchFigures::State::idle : CoachPatchFigures::State::failed;
        if (!error.isEmpty())
            rig.figures.error = error;
        if (!message.isEmpty())
            rig.figures.notCheckedMessage = message;
        Q_EMIT rig.notifier.changed();
        // The outcome is consumed during the notification itself, while its text may follow
        // through the event loop, which is why the next check waits.
        QCOMPARE(rig.consumed, 1);
        QTRY_COMPARE(section.resultLine()->text(), text);
        QCOMPARE(section.resultLine()->color(),
            isError ? ResultLineController::kErrorColor : ResultLineController::kMutedColor);

        // Rebuilt, or notified again: reported once only.
        rig.clock.advance(2000ms);
        Q_EMIT rig.notifier.changed();
        // A second section over the same rig acts as the page opened again. From here on both
        // listen to the same notifier, so either could repeat the report.
        CoachPatchSectionController rebuilt(rig.collaborators());
        rebuilt.open();
        Q_EMIT rig.notifier.changed();
        QTest::qWait(10);
        // Still 1 after two more notifications and a second open: the outcome was cleared when it
        // was first taken.
        QCOMPARE(rig.consumed, 1);
        QCOMPARE(section.resultLine()->text(), QString());
        QCOMPARE(rebuilt.resultLine()->text(), QString());
    }

    void outcomeAfterCloseIsNotShown()
    {
        PatchRig rig;
        CoachPatchSectionController section(rig.collaborators());
        section.open();
        rig.figures.outcome = CoachPatchFigures::Outcome::updated;
        Q_EMIT rig.notifier.changed();
        // Closing comes straight after the notification, before the event loop has run. The
        // pending report must then see the closed section and stay silent.
        section.close();
        QTest::qWait(10);
        QCOMPARE(section.resultLine()->text(), QString());
    }

    void channelSwitch_data()
    {
        QTest::addColumn<std::optional<QString>>("channel");
        QTest::addColumn<bool>("toBeta");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("switches");
        const auto none = std::optional<QString>();
        QTest::addRow("to beta") << std::optional<QString>("production") << true << true
                                 << "Switch the coach to beta patches?" << QStringList { "staging" };
        QTest::addRow("to beta, cancelled") << std::optional<QString>("production") << true << false
                                            << "Switch the coach to beta patches?" << QStringList {};
        QTest::addRow("to production") << std::optional<QString>("staging") << false << true
                                       << "Switch the coach to production patches?" << QStringList { "production" };
        // Asking for the channel already in use ends before the question. The answer would be yes,
        // so only that rule keeps the switch from being sent.
        QTest::addRow("already beta") << std::optional<QString>("staging") << true << true << "" << QStringList {};
        // No stored channel counts as production, so switching to production is also a request for
        // what is already there.
        QTest::addRow("absent counts as production") << none << false << true << "" << QStringList {};
    }

    void channelSwitch()
    {
        QFETCH(std::optional<QString>, channel);
        QFETCH(bool, toBeta);
        QFETCH(bool, answer);
        QFETCH(QString, title);
        QFETCH(QStringList, switches);
        PatchRig rig;
        rig.confirm.answer = answer;
        rig.figures.channel = channel;
        CoachPatchSectionController section(rig.collaborators());
        test::waitFor(section.switchChannelTask(toBeta));
        // An empty title in the data means that no question is expected at all, not a question
        // without a title.
        QCOMPARE(rig.confirm.asked.size(), title.isEmpty() ? 0 : 1);
        if (!title.isEmpty()) {
            QCOMPARE(rig.confirm.asked[0].title, title);
            QCOMPARE(rig.confirm.asked[0].confirmLabel, "Continue");
            QVERIFY(!rig.confirm.asked[0].destructive);
        }
        QCOMPARE(rig.switches, switches);
    }

    void resetPatchesAsksFirst()
    {
        PatchRig rig;
        CoachPatchSectionController section(rig.collaborators());
        // No answer is set yet, so the reset stops at its question and the section can be closed
        // while the dialog is up.
        section.resetPatches();
        QCOMPARE(rig.confirm.asked.size(), 1);
        QCOMPARE(rig.confirm.asked[0].title, "Reset coach patches?");
        QCOMPARE(rig.confirm.asked[0].confirmLabel, "Reset patches");
        QVERIFY(rig.confirm.asked[0].destructive);
        // Gone while asked: the answer changes nothing.
        section.close();
        // The waiting flow does resume with a yes here, and has to notice by itself that its
        // section was closed in the meantime.
        rig.confirm.reply(true);
        QTest::qWait(10);
        QCOMPARE(rig.resets, 0);

        // A second section, because the first is closed for good. It shows that the same answer
        // does reset once when the section is still open.
        CoachPatchSectionController again(rig.collaborators());
        rig.confirm.answer = true;
        test::waitFor(again.resetTask());
        QCOMPARE(rig.resets, 1);
    }
};

QTEST_GUILESS_MAIN(TestSettingsUpdates)
#include "tst_settings_updates.moc"
