// What the update views show for each updater state (the forced dialog's
// row, the app bar chip, the popover's card), and the models over them: a
// notification only on a change, each control's action, one forced dialog
// however often the updater notifies, one backend-ready notice.

#include "presentation/widgets/update/update_view_models.h"
#include "presentation/widgets/update/update_view_rules.h"
#include "unit/update_views/update_snapshots.h"

#include <QSignalSpy>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::update_views;
using namespace quorvalis::test;

// Qt Test keeps table cells in QVariant, so the types stored in addColumn and read back by QFETCH
// need a metatype. The macro specialises a Qt template, which is why these lines stand at global
// scope, before the anonymous namespace, with fully qualified names.
Q_DECLARE_METATYPE(quorvalis::update_views::BinarySnapshot)
Q_DECLARE_METATYPE(quorvalis::update_views::CodePushSnapshot)
Q_DECLARE_METATYPE(quorvalis::update_views::DialogRow)
Q_DECLARE_METATYPE(quorvalis::update_views::ChipRow)
Q_DECLARE_METATYPE(quorvalis::update_views::PopoverContent)

namespace {

// Takes the snapshot by value and returns the altered copy, so it can wrap a helper's result
// inline. Both fields are overwritten: leaving out the notice clears one already set, and a notice
// alone needs an explicit std::nullopt as failure.
BinarySnapshot with(BinarySnapshot s, std::optional<QString> failure, std::optional<QString> notice = std::nullopt)
{
    s.failure = std::move(failure);
    s.notice = std::move(notice);
    return s;
}

// The installed label is fixed, so the expected version lines can spell it out. Progress goes in
// unchecked, which lets the popover rows send 140 and -3 to the code under test. Without a next
// label the card is expected to print "(unknown)".
CodePushSnapshot patch(CodePushState state, int progress = 0, std::optional<QString> next = std::nullopt)
{
    return { state, progress, QStringLiteral("1.4.2+37"), std::move(next) };
}

// Goes in as a snapshot's notice and is expected back word for word, as the dialog's status line
// and as the note on the popover's card.
const QString kDeclined = QStringLiteral("Update cancelled: administrator permission was declined.");

// A full updater whose state the test sets, counting the calls it receives.
struct FakeBinary
{
    // A test changes this and then calls the model's refresh(); assigning it notifies nobody.
    BinarySnapshot snapshot;
    int requestApply = 0;
    int cancelPendingApply = 0;
    int checkNow = 0;
    int backendReady = 0;

    // The callbacks capture this, so the fake has to stay at its address and outlive the model.
    // The tests declare the fake first, which makes the model go first when the scope ends.
    std::unique_ptr<BinaryUpdateViewModel> model()
    {
        BinaryUpdateViewModel::Sources s;
        // Reads the member at the time of the call and returns a copy, so one model can be led
        // through several states.
        s.read = [this] { return snapshot; };
        s.requestApply = [this] { ++requestApply; };
        s.cancelPendingApply = [this] { ++cancelPendingApply; };
        s.checkNow = [this] { ++checkNow; };
        s.notifyBackendReady = [this] { ++backendReady; };
        s.platform = QStringLiteral("Windows");
        return std::make_unique<BinaryUpdateViewModel>(std::move(s));
    }
};

struct FakePatches
{
    CodePushSnapshot snapshot;
    // Holds call names in order instead of counters, so one comparison with a list shows both what
    // was called and that nothing else was.
    QStringList calls;

    // As with the other fake, the callbacks point back into this object, which must therefore
    // outlive the model it returns.
    std::unique_ptr<CodePushViewModel> model()
    {
        CodePushViewModel::Sources s;
        s.read = [this] { return snapshot; };
        s.dismiss = [this] { calls << QStringLiteral("dismiss"); };
        s.applyAndRestart = [this] { calls << QStringLiteral("applyAndRestart"); };
        return std::make_unique<CodePushViewModel>(std::move(s));
    }
};

// The goal-setting provider's one property the host reads.
class FakeGoalSetting : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isBackendReady READ isBackendReady NOTIFY changed)

public:
    bool isBackendReady() const { return m_ready; }
    // Emits even when the value stays the same. backendReadyOnce() depends on this to announce
    // "ready" twice in a row and see that the second signal does nothing.
    void setReady(bool ready)
    {
        m_ready = ready;
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    bool m_ready = false;
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data is called first to
// fill the table for the slot of the same name without the suffix. Each test builds its own fakes
// and models, so no state passes between tests and their order does not matter.
class TestUpdateViewRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void forcedDialogRows_data()
    {
        QTest::addColumn<BinarySnapshot>("snapshot");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<DialogRow>("row");
        const QString now = QStringLiteral("Update now");
        // Shared by the three states before any bytes arrive. The button keeps its "Update now"
        // label in them and is disabled by having no action, not by being left out.
        const DialogRow preparing { QStringLiteral("Preparing the update…"), false, 0, now, ButtonAction::none };
        QTest::addRow("idle") << offer(BinaryState::idle) << "Linux" << preparing;
        QTest::addRow("checking") << offer(BinaryState::checking) << "Linux" << preparing;
        QTest::addRow("available") << offer(BinaryState::available) << "Linux" << preparing;
        // The total is 0 here, so there is no fraction to show: the text drops its percentage and
        // the bar is absent, although 5 MiB have already arrived.
        QTest::addRow("downloading without a size") << downloading(5 * kMiB, 0,
            0) << "Linux" << DialogRow { QStringLiteral("Downloading…"), false, 0, now, ButtonAction::none };
        // Text and bar take the same progress differently: the text rounds 42.9 down to 42%, the
        // bar keeps the full 0.429.
        QTest::addRow("downloading at 42.9 %") << downloading(429, 1000,
            0.429) << "Linux" << DialogRow { QStringLiteral("Downloading… 42%"), true, 0.429, now, ButtonAction::none };
        // 29/100 is stored just under 0.29.
        QTest::addRow("downloading at 29 of 100 bytes")
            << downloading(29, 100, 29.0 / 100) << "Linux"
            << DialogRow { QStringLiteral("Downloading… 29%"), true, 29.0 / 100, now, ButtonAction::none };
        // The bar stays and is full, so it does not vanish between the end of the download and the
        // install.
        QTest::addRow("verifying") << offer(BinaryState::verifying) << "Linux"
                                   << DialogRow { QStringLiteral("Verifying the download…"), true, 1, now,
                                          ButtonAction::none };
        // One expected row serves both block reasons below: the dialog does not show the reason,
        // unlike the chip, whose tooltip quotes it. The button has no action because the install
        // has already been asked for and is only being held.
        const DialogRow waitsForDota { QStringLiteral("Quorvalis will update as soon as Dota 2 closes."), false, 0, now,
            ButtonAction::none };
        QTest::addRow("ready, blocked by a match")
            << blocked(QStringLiteral("a match is in progress")) << "Linux" << waitsForDota;
        QTest::addRow("ready, blocked by the time limit")
            << blocked(QStringLiteral("the safe-moment check timed out")) << "Linux" << waitsForDota;
        // Asked for but nothing holds it: the install is about to start.
        BinarySnapshot asked = offer(BinaryState::ready);
        // The flag alone must not select the waiting text. This row expects the install sentence
        // and a working button, as the Windows row does; only a block turns a requested install
        // into a wait.
        asked.applyRequested = true;
        QTest::addRow("ready on Linux")
            << asked << "Linux"
            << DialogRow { QStringLiteral(
                               "Quorvalis will close, update and reopen. Linux may ask for administrator permission."),
                   false, 0, now, ButtonAction::requestApply };
        // Differs from the Linux row in one word of the text, the platform name passed in as the
        // second argument.
        QTest::addRow("ready on Windows")
            << offer(BinaryState::ready) << "Windows"
            << DialogRow {
                   QStringLiteral(
                       "Quorvalis will close, update and reopen. Windows may ask for administrator permission."),
                   false, 0, now, ButtonAction::requestApply
               };
        // The notice takes the place of the sentence about closing and reopening, but the button
        // stays "Update now" with its action, so the user can ask again.
        QTest::addRow("ready after a declined prompt") << with(offer(BinaryState::ready), std::nullopt,
            kDeclined) << "Windows" << DialogRow { kDeclined, false, 0, now, ButtonAction::requestApply };
        QTest::addRow("applying") << offer(BinaryState::applying) << "Linux"
                                  << DialogRow { QStringLiteral("Installing the update…"), false, 0, now,
                                         ButtonAction::none };
        const QString again = QStringLiteral("Try again");
        // The failure text goes in without a full stop and comes out with one. The button changes
        // its label to "Try again" yet keeps requestApply, whereas the chip answers a failure with
        // checkNow.
        QTest::addRow("failed with a message")
            << with(offer(BinaryState::failed), QStringLiteral("The installer did not verify")) << "Linux"
            << DialogRow { QStringLiteral("The installer did not verify."), false, 0, again,
                   ButtonAction::requestApply };
        QTest::addRow("failed without a message")
            << offer(BinaryState::failed) << "Linux"
            << DialogRow { QStringLiteral("The update failed."), false, 0, again, ButtonAction::requestApply };
    }

    void forcedDialogRows()
    {
        QFETCH(BinarySnapshot, snapshot);
        QFETCH(QString, platform);
        QFETCH(DialogRow, row);
        // The row is worked out from the snapshot and the platform name alone, so no model or fake
        // is needed. Comparing field by field makes a failed run name the field that differs.
        const DialogRow got = forcedDialogRow(snapshot, platform);
        QCOMPARE(got.status, row.status);
        QCOMPARE(got.hasBar, row.hasBar);
        QCOMPARE(got.barValue, row.barValue);
        QCOMPARE(got.button, row.button);
        QCOMPARE(got.action, row.action);
    }

    void forcedDialogMessageNamesBothVersions()
    {
        QCOMPARE(forcedDialogMessage(offer(BinaryState::downloading)),
            QStringLiteral("This version of Quorvalis (1.2.0) is no longer supported. Quorvalis 1.5.0 is required."));
        // A snapshot with no offered version. The sentence keeps its shape and the version becomes
        // empty text, which is why the expected string has two spaces before "is".
        BinarySnapshot none;
        none.installedVersion = QStringLiteral("1.2.0");
        QCOMPARE(forcedDialogMessage(none),
            QStringLiteral("This version of Quorvalis (1.2.0) is no longer supported. Quorvalis  is required."));
    }

    void chipRows_data()
    {
        // The column is an optional because the chip must also cope with there being no updater at
        // all, which is a different case from an updater that is idle.
        QTest::addColumn<std::optional<BinarySnapshot>>("snapshot");
        QTest::addColumn<ChipRow>("row");
        // A default-built row stands for a hidden chip, so these rows rely on shown being false by
        // default.
        const ChipRow nothing;
        QTest::addRow("no updater") << std::optional<BinarySnapshot>() << nothing;
        // Starts from a state that would show the chip and takes away one thing, so the row proves
        // that the missing installer alone hides it. The next row does the same with the offered
        // version.
        BinarySnapshot noArtifact = offer(BinaryState::available);
        noArtifact.hasArtifact = false;
        QTest::addRow("no installer") << std::optional(noArtifact) << nothing;
        BinarySnapshot noVersion = offer(BinaryState::available);
        noVersion.offerVersion.reset();
        QTest::addRow("no offered version") << std::optional(noVersion) << nothing;
        QTest::addRow("idle") << std::optional(offer(BinaryState::idle)) << nothing;
        QTest::addRow("checking") << std::optional(offer(BinaryState::checking)) << nothing;
        QTest::addRow("available") << std::optional(offer(BinaryState::available))
                                   << ChipRow { true, ChipIcon::systemUpdate,
                                          QStringLiteral("Quorvalis 1.5.0 available"), kAmber,
                                          QStringLiteral("A new version of Quorvalis is available and is downloading."),
                                          ChipTap::none };
        // With a total of 0 the ring has nothing to fill, so the chip falls back to the cloud
        // icon, and the tooltip leaves out the byte figures.
        QTest::addRow("downloading without a size")
            << std::optional(downloading(3 * kMiB, 0, 0))
            << ChipRow { true, ChipIcon::cloudDownload, QStringLiteral("Quorvalis 1.5.0 downloading"), kLightBlue,
                   QStringLiteral("Downloading Quorvalis 1.5.0"), ChipTap::none };
        // 12 of 50 MiB is 0.24. The ring gets that fraction, the label shows it as 24% after two
        // spaces, and the tooltip gives both sizes with one decimal.
        QTest::addRow("downloading 12 of 50 MiB")
            << std::optional(downloading(12 * kMiB, 50 * kMiB, 0.24))
            << ChipRow { true, ChipIcon::ring, QStringLiteral("Quorvalis 1.5.0  24%"), kLightBlue,
                   QStringLiteral("Downloading Quorvalis 1.5.0 (12.0 / 50.0 MB)"), ChipTap::none, 0.24 };
        QTest::addRow("verifying") << std::optional(offer(BinaryState::verifying))
                                   << ChipRow { true, ChipIcon::verified, QStringLiteral("Verifying update…"),
                                          kLightBlue, QStringLiteral("Checking the downloaded update"), ChipTap::none };
        // The block reason is quoted in brackets in the tooltip. This is the one state in which a
        // tap withdraws the request instead of doing nothing or checking again.
        QTest::addRow("ready, blocked")
            << std::optional(blocked(QStringLiteral("Dota 2 is running")))
            << ChipRow { true, ChipIcon::clock, QStringLiteral("Updates after Dota closes"), kAmber,
                   QStringLiteral("Quorvalis will restart to update once nothing needs it (Dota 2 is running). Click "
                                  "to cancel."),
                   ChipTap::cancelPendingApply };
        // The same state without a block hides the chip, since the title bar's icon already offers
        // the install; updateIcon_data() expects that icon for this snapshot.
        QTest::addRow("ready, offered by the title bar") << std::optional(offer(BinaryState::ready)) << nothing;
        QTest::addRow("applying") << std::optional(offer(BinaryState::applying))
                                  << ChipRow { true, ChipIcon::restore, QStringLiteral("Updating…"), kLightBlue,
                                         QStringLiteral("Installing the update — Quorvalis will close shortly"),
                                         ChipTap::none };
        // The failure text is joined to the invitation to click. The row below has no failure text
        // and expects a general sentence in its place, with the same icon, colour and tap.
        QTest::addRow("failed") << std::optional(with(offer(BinaryState::failed), QStringLiteral("Download failed")))
                                << ChipRow { true, ChipIcon::error, QStringLiteral("Update failed"), kRed,
                                       QStringLiteral("Download failed. Click to try again."), ChipTap::checkNow };
        QTest::addRow("failed without a message")
            << std::optional(offer(BinaryState::failed))
            << ChipRow { true, ChipIcon::error, QStringLiteral("Update failed"), kRed,
                   QStringLiteral("The update failed. Click to try again."), ChipTap::checkNow };
    }

    void chipRows()
    {
        QFETCH(std::optional<BinarySnapshot>, snapshot);
        QFETCH(ChipRow, row);
        const ChipRow got = indicatorRow(snapshot);
        QCOMPARE(got.shown, row.shown);
        // A hidden chip draws nothing, so its other fields are left open. For a shown chip each
        // field counts, including ringValue, which is compared with its default in the rows that
        // do not name it.
        if (!row.shown)
            return;
        QCOMPARE(got.icon, row.icon);
        QCOMPARE(got.label, row.label);
        QCOMPARE(got.color, row.color);
        QCOMPARE(got.tooltip, row.tooltip);
        QCOMPARE(got.tap, row.tap);
        QCOMPARE(got.ringValue, row.ringValue);
    }

    void figures_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("percent");
        QTest::addRow("none") << 0.0 << 0;
        QTest::addRow("below zero") << -0.5 << 0;
        // NaN is neither below 0 nor above 1, so plain range checks let it through, and converting
        // it to int is undefined in C++. It has to come out as 0.
        QTest::addRow("not a number") << std::nan("") << 0;
        QTest::addRow("42.9 %") << 0.429 << 42;
        // Rounding to the nearest would give 100 while bytes are still missing; 100 is kept for a
        // whole download.
        QTest::addRow("99.99 %") << 0.9999 << 99;
        // In floating point 57.0 / 100 * 100 is 56.99999999999999, so plain truncation would print
        // 56. The percentage must round down, yet forgive an error that small.
        QTest::addRow("57 of 100") << 57.0 / 100 << 57;
        QTest::addRow("whole") << 1.0 << 100;
        QTest::addRow("over the top") << 1.7 << 100;
    }

    void figures()
    {
        QFETCH(double, progress);
        QFETCH(int, percent);
        QCOMPARE(wholePercent(progress), percent);
    }

    void megabytesHaveOneDecimal()
    {
        QCOMPARE(megabytes(0), QStringLiteral("0.0"));
        QCOMPARE(megabytes(12 * kMiB), QStringLiteral("12.0"));
        QCOMPARE(megabytes(50 * kMiB), QStringLiteral("50.0"));
        QCOMPARE(megabytes(kMiB + kMiB / 2), QStringLiteral("1.5"));
        // One byte short of 200 MiB is 199.999999 and prints as 200.0: sizes round to the nearest
        // tenth, unlike percentages, which round down.
        QCOMPARE(megabytes(200 * kMiB - 1), QStringLiteral("200.0"));
    }

    void popoverCards_data()
    {
        QTest::addColumn<std::optional<BinarySnapshot>>("binary");
        QTest::addColumn<std::optional<CodePushSnapshot>>("codePush");
        // The card travels as an int, so the table needs no metatype for the Card enum.
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("note");
        const auto none = std::optional<BinarySnapshot>();
        const QString ready = QStringLiteral("UPDATE READY");
        const QString fullNote = QStringLiteral("Quorvalis closes, installs it and reopens. You stay signed in.");
        const QString patchNote = QStringLiteral("Quorvalis closes and reopens to apply it. You stay signed in.");
        // Both are ready and the full release wins: the version line runs from 1.2.0 to 1.5.0 and
        // the patch's label appears nowhere.
        QTest::addRow("both ready: the full release")
            << std::optional(offer(BinaryState::ready))
            << std::optional(patch(CodePushState::ready, 100, "1.4.2+37+patch4")) << int(Card::readyBinary) << ready
            << "1.2.0 → 1.5.0" << fullNote;
        // The notice replaces the usual note about closing and reopening, while the card, eyebrow
        // and version line stay as they were.
        QTest::addRow("full release after a declined prompt")
            << std::optional(with(offer(BinaryState::ready), std::nullopt, kDeclined))
            << std::optional<CodePushSnapshot>() << int(Card::readyBinary) << ready << "1.2.0 → 1.5.0" << kDeclined;
        // A blocked full release could not be installed by the card's button, so it gives way to
        // the patch although it is ready too. The note changes with it, because a patch is applied
        // and not installed.
        QTest::addRow("full release waiting on Dota: the patch")
            << std::optional(blocked(QStringLiteral("Dota 2 is running")))
            << std::optional(patch(CodePushState::ready, 100, "1.4.2+37+patch4")) << int(Card::readyPatch) << ready
            << "1.4.2+37 → 1.4.2+37+patch4" << patchNote;
        QTest::addRow("patch of unknown label")
            << none << std::optional(patch(CodePushState::ready, 100)) << int(Card::readyPatch) << ready
            << "1.4.2+37 → (unknown)" << patchNote;
        const QString app = QStringLiteral("APP UPDATE");
        QTest::addRow("no updaters") << none << std::optional<CodePushSnapshot>() << int(Card::status) << app
                                     << "You are on the latest version."
                                     << "";
        QTest::addRow("idle") << none << std::optional(patch(CodePushState::idle)) << int(Card::status) << app
                              << "You are on the latest version."
                              << "";
        // The full release is downloading, yet the card shows the patch updater's state. Of the
        // full release's states in this table only an unblocked ready one takes over the card; its
        // download progress belongs to the chip.
        QTest::addRow("checking") << std::optional(offer(BinaryState::downloading))
                                  << std::optional(patch(CodePushState::checking)) << int(Card::status) << app
                                  << "Checking for updates…"
                                  << "";
        QTest::addRow("failed") << none << std::optional(patch(CodePushState::failed)) << int(Card::status) << app
                                << "The update did not download. Quorvalis tries again within the hour."
                                << "";
        const QString applies = QStringLiteral("It applies the next time Quorvalis starts.");
        const QString downloadingEyebrow = QStringLiteral("DOWNLOADING UPDATE");
        QTest::addRow("downloading") << none << std::optional(patch(CodePushState::downloading, 37))
                                     << int(Card::download) << downloadingEyebrow << "Downloading 37%" << applies;
        // The patch progress is a whole percentage, and the line keeps it within 0 to 100: 140
        // prints as 100% here, and -3 as 0% in the next row.
        QTest::addRow("downloading over 100")
            << none << std::optional(patch(CodePushState::downloading, 140)) << int(Card::download)
            << downloadingEyebrow << "Downloading 100%" << applies;
        QTest::addRow("downloading below 0")
            << none << std::optional(patch(CodePushState::downloading, -3)) << int(Card::download) << downloadingEyebrow
            << "Downloading 0%" << applies;
    }

    void popoverCards()
    {
        QFETCH(std::optional<BinarySnapshot>, binary);
        QFETCH(std::optional<CodePushSnapshot>, codePush);
        QFETCH(int, card);
        QFETCH(QString, eyebrow);
        QFETCH(QString, text);
        QFETCH(QString, note);
        const PopoverContent got = popoverContent(binary, codePush);
        QCOMPARE(int(got.card), card);
        QCOMPARE(got.eyebrow, eyebrow);
        // The text column means something different for each kind of card, so the card picks what
        // to compare: the message for a status, the progress line for a download, and the version
        // line for both ready cards.
        const QString shown = got.card == Card::status ? got.message
            : got.card == Card::download               ? got.downloadLine()
                                                       : got.versionLine();
        QCOMPARE(shown, text);
        QCOMPARE(got.note, note);
        // Only the two ready cards have their title checked, and they share the same one. The
        // other cards' titles are left open.
        if (got.card == Card::readyBinary || got.card == Card::readyPatch)
            QCOMPARE(got.title, QStringLiteral("The new version is downloaded"));
    }

    // The title bar's icon: a usable full release or a ready patch.
    void updateIcon_data()
    {
        QTest::addColumn<std::optional<BinarySnapshot>>("binary");
        QTest::addColumn<std::optional<CodePushSnapshot>>("codePush");
        QTest::addColumn<bool>("shown");
        QTest::addRow("nothing") << std::optional<BinarySnapshot>() << std::optional<CodePushSnapshot>() << false;
        QTest::addRow("full release ready")
            << std::optional(offer(BinaryState::ready)) << std::optional<CodePushSnapshot>() << true;
        // Blocked counts as not usable, and the idle patch cannot stand in for it. With a ready
        // patch beside it the icon would still be due.
        QTest::addRow("full release blocked") << std::optional(blocked(QStringLiteral("Dota 2 is running")))
                                              << std::optional(patch(CodePushState::idle)) << false;
        BinarySnapshot noArtifact = offer(BinaryState::ready);
        noArtifact.hasArtifact = false;
        QTest::addRow("ready without an installer")
            << std::optional(noArtifact) << std::optional<CodePushSnapshot>() << false;
        QTest::addRow("downloading") << std::optional(offer(BinaryState::downloading))
                                     << std::optional(patch(CodePushState::downloading)) << false;
        // The patch has no next label here; being ready is enough for the icon.
        QTest::addRow("patch ready") << std::optional<BinarySnapshot>() << std::optional(patch(CodePushState::ready))
                                     << true;
    }

    void updateIcon()
    {
        QFETCH(std::optional<BinarySnapshot>, binary);
        QFETCH(std::optional<CodePushSnapshot>, codePush);
        QFETCH(bool, shown);
        QCOMPARE(updateIconShown(binary, codePush), shown);
    }

    // Notifies once per visible change; the dialog's button asks for the
    // install only when its row enables it; the failed chip checks again
    // and never installs; the blocked chip withdraws the request.
    void binaryModelActions()
    {
        FakeBinary fake;
        // Set before the model is built, so that the refresh() below finds the state the model
        // already holds and must stay silent.
        fake.snapshot = offer(BinaryState::applying);
        auto model = fake.model();
        QSignalSpy changed(model.get(), &BinaryUpdateViewModel::changed);
        model->refresh();
        QCOMPARE(changed.count(), 0);
        // While the install runs neither control has an action, so both calls must be swallowed by
        // the model; it cannot rely on the view to disable them.
        model->dialogAction();
        model->chipTap();
        QCOMPARE(fake.requestApply, 0);

        fake.snapshot = with(offer(BinaryState::failed), QStringLiteral("Download failed"));
        model->refresh();
        // The new state alters the dialog's row and the chip's row together, yet one refresh()
        // gives one signal.
        QCOMPARE(changed.count(), 1);
        QVERIFY(model->dialogButtonEnabled());
        QCOMPARE(model->chipLabel(), QStringLiteral("Update failed"));
        model->chipTap();
        QCOMPARE(fake.checkNow, 1);
        QCOMPARE(fake.requestApply, 0);
        model->dialogAction();
        QCOMPARE(fake.requestApply, 1);

        fake.snapshot = blocked(QStringLiteral("Dota 2 is running"));
        model->refresh();
        QCOMPARE(changed.count(), 2);
        // The dialog and the chip part ways here: the button is disabled, and calling its action
        // anyway leaves the count at 1, while the chip's tap still works and cancels.
        QVERIFY(!model->dialogButtonEnabled());
        model->dialogAction();
        QCOMPARE(fake.requestApply, 1);
        model->chipTap();
        QCOMPARE(fake.cancelPendingApply, 1);
    }

    // A forced release found before the dialogs' host exists waits for it;
    // however often the updater notifies, one dialog goes up until it ends.
    void oneForcedDialog()
    {
        FakeBinary fake;
        fake.snapshot = offer(BinaryState::available);
        // Turned off so that the host first sees an ordinary offer: with service and dialog host
        // both present, it must still show nothing.
        fake.snapshot.isForced = false;
        auto model = fake.model();
        BinaryUpdateHostController host;
        QSignalSpy shows(&host, &BinaryUpdateHostController::showDialog);
        host.setService(model.get());
        host.setDialogHostReady(true);
        QCOMPARE(shows.count(), 0);

        // Taking the dialog host away before the release becomes forced recreates the early case:
        // the refresh() asks for no dialog, and the request comes when the host is ready again,
        // with no further refresh().
        host.setDialogHostReady(false);
        fake.snapshot.isForced = true;
        model->refresh();
        QCOMPARE(shows.count(), 0);
        host.setDialogHostReady(true);
        QCOMPARE(shows.count(), 1);
        // Each step moves the progress by 2%, so the model really has something new to report all
        // 50 times, and the count must still stay at 1.
        for (int received = 1; received <= 50; ++received) {
            fake.snapshot = downloading(received * kMiB, 50 * kMiB, received / 50.0);
            model->refresh();
        }
        QCOMPARE(shows.count(), 1);
        QVERIFY(host.dialogShowing());

        // Forced without an installer on offer: nothing to show.
        host.dialogClosed();
        fake.snapshot.hasArtifact = false;
        model->refresh();
        QCOMPARE(shows.count(), 1);
        // The dialog was reported closed above, so the host may ask for a second one. Had it not
        // been, the first would still count as showing and the total would stay at 1.
        fake.snapshot.hasArtifact = true;
        model->refresh();
        QCOMPARE(shows.count(), 2);
    }

    // The coach's first ready reaches the updater once, whether the
    // provider was ready before the host knew it or turned ready later.
    void backendReadyOnce()
    {
        FakeBinary fake;
        auto model = fake.model();
        FakeGoalSetting goal;
        BinaryUpdateHostController host;
        host.setGoalSetting(&goal);
        // Ready comes first and the updater second. With no service there is nobody to tell, so
        // the host has to pass the news on when setService() is called.
        goal.setReady(true);
        QCOMPARE(fake.backendReady, 0);
        host.setService(model.get());
        QCOMPARE(fake.backendReady, 1);
        // Neither a drop and return of readiness nor a different provider that is already ready
        // starts a second notice; the count belongs to the host, not to the provider.
        goal.setReady(false);
        goal.setReady(true);
        FakeGoalSetting other;
        other.setReady(true);
        host.setGoalSetting(&other);
        QCOMPARE(fake.backendReady, 1);

        // The opposite order, with a fresh host because the first has already given its notice:
        // the updater is known before the provider turns ready.
        FakeBinary later;
        auto laterModel = later.model();
        FakeGoalSetting laterGoal;
        BinaryUpdateHostController second;
        second.setService(laterModel.get());
        second.setGoalSetting(&laterGoal);
        QCOMPARE(later.backendReady, 0);
        laterGoal.setReady(true);
        laterGoal.setReady(true);
        QCOMPARE(later.backendReady, 1);
    }

    // "Restart now" installs the full release or restarts into the patch,
    // by the card shown; only the patch's "Later" dismisses it.
    void popoverActions()
    {
        FakeBinary binary;
        FakePatches patches;
        // The patch is ready before its model is built, while the full release keeps its default
        // snapshot, so the patch's card comes up first.
        patches.snapshot = patch(CodePushState::ready, 100, QStringLiteral("1.4.2+37+patch4"));
        auto binaryModel = binary.model();
        auto patchModel = patches.model();
        UpdatePopoverContent content;
        QSignalSpy changed(&content, &UpdatePopoverContent::changed);
        content.setBinaryService(binaryModel.get());
        content.setUpdates(patchModel.get());
        QCOMPARE(content.card(), int(UpdatePopoverContent::ReadyPatchCard));
        QVERIFY(content.laterDismisses());

        binary.snapshot = offer(BinaryState::ready);
        binaryModel->refresh();
        QCOMPARE(content.card(), int(UpdatePopoverContent::ReadyBinaryCard));
        QCOMPARE(content.versionLine(), QStringLiteral("1.2.0 → 1.5.0"));
        // On the full release's card "Later" must leave the patch alone, even though a ready patch
        // is waiting behind it.
        QVERIFY(!content.laterDismisses());
        content.restartNow();
        QCOMPARE(binary.requestApply, 1);
        QVERIFY(patches.calls.isEmpty());

        binary.snapshot = blocked(QStringLiteral("Dota 2 is running"));
        binaryModel->refresh();
        QCOMPARE(content.card(), int(UpdatePopoverContent::ReadyPatchCard));
        content.restartNow();
        // The full comparison also shows that the patch was restarted once and never dismissed,
        // and the next line that the full release got no second request.
        QCOMPARE(patches.calls, QStringList { QStringLiteral("applyAndRestart") });
        QCOMPARE(binary.requestApply, 1);
        // The card went from patch to full release and back, which takes at least three
        // notifications with the first one. It is a lower bound, so extra signals while the
        // services are being set do not fail the test.
        QVERIFY(changed.count() >= 3);
    }

    void titleBarIconFollowsInstalledModels()
    {
        FakeBinary binary;
        FakePatches patches;
        auto binaryModel = binary.model();
        auto patchModel = patches.model();
        UpdateViews views(nullptr);
        QSignalSpy shown(&views, &UpdateViews::updateIconShownChanged);
        // Only the two update models are given; the last two entries stay null, and the icon has
        // to work without them.
        views.install({ binaryModel.get(), patchModel.get(), nullptr, nullptr });
        QVERIFY(!views.updateIconShown());
        patches.snapshot = patch(CodePushState::ready);
        patchModel->refresh();
        QVERIFY(views.updateIconShown());
        // The full release takes over before the patch goes back to idle.
        binary.snapshot = offer(BinaryState::ready);
        binaryModel->refresh();
        patches.snapshot = patch(CodePushState::idle);
        patchModel->refresh();
        QVERIFY(views.updateIconShown());
        // The icon went from hidden to shown once. Because the full release was ready before the
        // patch left, the reason for the icon changed but its value did not, and no second signal
        // may be sent.
        QCOMPARE(shown.count(), 1);
        // Installing an empty set withdraws the models: the icon hides although the full release
        // is still ready, and binary() returns null. The signal count is checked before this, as
        // hiding the icon is a change of its own.
        views.install({});
        QVERIFY(!views.updateIconShown());
        QVERIFY(!views.binary());
    }
};

// The guiless main creates only a QCoreApplication, which is enough because rules and models are
// tested without a window. The .moc include must follow the classes: their Q_OBJECT is in this
// source file, so moc's code needs their definitions in the same translation unit.
QTEST_GUILESS_MAIN(TestUpdateViewRules)
#include "tst_update_view_rules.moc"
