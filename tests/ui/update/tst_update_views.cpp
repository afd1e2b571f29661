// The update views drawn in a real window at 1440x900 (screenshots to
// build/screenshots/): every row of the forced dialog and of the app bar
// chip, one dialog however often the updater notifies, both ready cards of
// the popover and its actions, its close with and without the fade, the
// loop banner, and the views in their places in the application's shell.

#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/update/update_view_models.h"
#include "ui/shell/shell_fixture.h"
#include "ui/shell/signed_in_shell.h"
#include "unit/update_views/update_snapshots.h"

#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

// Fake updater snapshots go through the real view models into QML loaded from a fixture or the
// whole shell, and the tests read the result back as item properties, screen pixels and a log of
// requests. A test builds its Fakes first and its window second, so the window is destroyed before
// the models it shows. It then changes a snapshot, refreshes the model and polls until the views
// have caught up. The installed models and the foreground flag live in singletons shared by the
// tests, so both are set again for each run.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::update_views;
using namespace quorvalis::test;
using sheet_probe::pixelsNear;
using sheet_probe::sceneRect;

// Lets a snapshot be a column of the test tables, which store values by meta type. The macro has
// to stand outside every namespace, hence the full name.
Q_DECLARE_METATYPE(quorvalis::update_views::BinarySnapshot)

namespace {

const QColor kAccent(0xFF3D8BFF);
const QColor kCard(0xFF0A111B);

// The forced variant, which chipRows_data turns into an optional one by clearing isForced. The
// call inside must stay qualified: an unqualified name would find only this function, which takes
// no arguments.
BinarySnapshot blocked()
{
    return test::blocked(QStringLiteral("a match is in progress"));
}

// The updaters and the guard behind the views, with what they were asked.
struct Fakes
{
    // Changing a snapshot alone tells the views nothing; the model has to be refreshed afterwards,
    // as set() does.
    BinarySnapshot binary;
    CodePushSnapshot patch;
    // Has no refresh of its own, so loopBanner changes it first and then builds the band again.
    bool loopWarning = false;
    // Requests in the order they came. Most tests compare the whole list, so an extra or repeated
    // request fails them as well as a missing one.
    QStringList calls;
    std::unique_ptr<BinaryUpdateViewModel> binaryModel;
    std::unique_ptr<CodePushViewModel> patchModel;
    std::unique_ptr<LoopGuardModel> guard;

    // The functions handed to the models capture this, so the object must stay where it was built.
    // The unique_ptr members rule out copying, and the declared destructor keeps the compiler from
    // adding a move.
    Fakes()
    {
        BinaryUpdateViewModel::Sources b;
        b.read = [this] { return binary; };
        b.requestApply = [this] { calls << QStringLiteral("requestApply"); };
        b.cancelPendingApply = [this] { calls << QStringLiteral("cancelPendingApply"); };
        b.checkNow = [this] { calls << QStringLiteral("checkNow"); };
        b.notifyBackendReady = [this] { calls << QStringLiteral("notifyBackendReady"); };
        // A fixed value rather than one read from the machine running the tests, as the ready row
        // expects a text that names Windows.
        b.platform = QStringLiteral("Windows");
        binaryModel = std::make_unique<BinaryUpdateViewModel>(std::move(b));
        CodePushViewModel::Sources c;
        c.read = [this] { return patch; };
        c.dismiss = [this] { calls << QStringLiteral("dismiss"); };
        c.applyAndRestart = [this] { calls << QStringLiteral("applyAndRestart"); };
        patchModel = std::make_unique<CodePushViewModel>(std::move(c));
        LoopGuardModel::Sources l;
        l.hasPendingLoopWarning = [this] { return loopWarning; };
        // Drops the flag as well as recording the call, so a later read finds no warning.
        l.clearLoopWarning = [this] {
            loopWarning = false;
            calls << QStringLiteral("clearLoopWarning");
        };
        l.openSettings = [this] { calls << QStringLiteral("openSettings"); };
        guard = std::make_unique<LoopGuardModel>(std::move(l));
        // Only raw pointers are handed over and Fakes keeps the ownership. The last entry stays
        // null because the provider it takes exists only within a shell; placedInTheShell installs
        // again with one.
        UpdateViews::instance().install({ binaryModel.get(), patchModel.get(), guard.get(), nullptr });
    }
    // The body runs before the members are destroyed, so the shared instance is emptied while the
    // models still exist.
    ~Fakes() { UpdateViews::instance().install({}); }

    // Stores before refreshing, because the model fetches the snapshot through its read function;
    // the other way round it would pick up the previous one. The overload for patches works the
    // same way, and the argument's type picks the model.
    void set(const BinarySnapshot &s)
    {
        binary = s;
        binaryModel->refresh();
    }
    void set(const CodePushSnapshot &s)
    {
        patch = s;
        patchModel->refresh();
    }
};

// One fixture window with its own engine. The lookups and clicks use the window without a check,
// so a test verifies it before anything else.
struct Page
{
    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;

    // Passing false loads the page without its dialog host, which a test can mount later through
    // the window's property of the same name.
    explicit Page(bool hostMounted = true)
    {
        configureQmlEngine(engine);
        // Has to come before load(), since initial properties apply only to objects created
        // afterwards.
        engine.setInitialProperties({ { QStringLiteral("hostMounted"), hostMounted } });
        engine.load(QUrl::fromLocalFile(QStringLiteral(UPDATE_FIXTURE_QML)));
        // A fixture that fails to load leaves no root object, and a root that is not a window
        // casts to null; either way the window stays null and the test's own check reports it.
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (window) {
            window->show();
            QTest::qWaitForWindowExposed(window);
        }
    }
    // Runs before the engine member is destroyed, so the window goes while its engine still
    // exists. After a failed load this deletes null, which does nothing.
    ~Page() { delete window; }

    QQuickItem *item(const QString &name) const { return sheet_probe::findItem(window->contentItem(), name); }
    // Inside the card open now (a closed one may linger until deleted).
    QQuickItem *card(const QString &name) const
    {
        // Read afresh on each call, because hiding and showing the popover gives the page a new
        // card. With no card open the property converts to null and so does the result.
        auto *popover = window->property("popover").value<QQuickItem *>();
        return popover ? sheet_probe::findItem(popover, name) : nullptr;
    }
    // Popups live in the window's overlay, outside the content item.
    QQuickItem *overlayItem(const QString &name) const { return sheet_probe::findItem(window->contentItem(), name); }
    // Dialog titles on screen, through the visual tree.
    int dialogs() const
    {
        int count = 0;
        // Held in a std::function so that the lambda can call itself for the children. Hidden
        // titles are not counted, but their children are still visited.
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            count += item->objectName() == QLatin1String("ds-dialog-title") && item->isVisible() ? 1 : 0;
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(window->contentItem());
        return count;
    }
    QImage grab() const { return window->grabWindow(); }
    void click(QQuickItem *item) const
    {
        // Aims at the item's centre in scene coordinates, rounded to whole pixels. The item must
        // exist and be laid out: null is not checked, and one with no size yet would be clicked at
        // its corner.
        QTest::mouseClick(
            window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

// A missing item gives an empty string, so a comparison fails with a readable message instead of a
// crash.
QString text(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

class TestUpdateViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. closeFadesOnlyInTheForeground ends in the
    // background, and without this the tests after it would run without their animations.
    void init() { MotionEnvironment::instance().setForeground(true); }

    void forcedDialogRows_data()
    {
        QTest::addColumn<BinarySnapshot>("snapshot");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("bar"); // -1: no bar
        QTest::addRow("preparing") << offer(BinaryState::available) << "Preparing the update…"
                                   << "Update now" << false << -1.0;
        // A total of 0 means the size is unknown, so neither a percentage nor a bar is expected.
        QTest::addRow("downloading_unsized") << downloading(4 * kMiB, 0, 0) << "Downloading…"
                                             << "Update now" << false << -1.0;
        // 42.9 of 100 units: the bar follows the exact 0.429 while the text says 42%, so the
        // percentage is cut off, not rounded to 43. Multiplying by 429 before dividing by 10 keeps
        // the .9 that 429 / 10 would lose in whole numbers.
        QTest::addRow("downloading_42") << downloading(429 * kMiB / 10, 100 * kMiB, 0.429) << "Downloading… 42%"
                                        << "Update now" << false << 0.429;
        QTest::addRow("verifying") << offer(BinaryState::verifying) << "Verifying the download…"
                                   << "Update now" << false << 1.0;
        QTest::addRow("blocked") << blocked() << "Quorvalis will update as soon as Dota 2 closes."
                                 << "Update now" << false << -1.0;
        QTest::addRow("ready")
            << offer(BinaryState::ready)
            << "Quorvalis will close, update and reopen. Windows may ask for administrator permission."
            << "Update now" << true << -1.0;
        // Still in the ready state: the notice takes the place of the usual ready text and the
        // button stays usable.
        BinarySnapshot declined = offer(BinaryState::ready);
        declined.notice = QStringLiteral("Update cancelled: administrator permission was declined.");
        QTest::addRow("declined") << declined << "Update cancelled: administrator permission was declined."
                                  << "Update now" << true << -1.0;
        QTest::addRow("applying") << offer(BinaryState::applying) << "Installing the update…"
                                  << "Update now" << false << -1.0;
        // The reason is given without a full stop and expected with one, which the view adds. "Try
        // again" here asks for requestApply like the other enabled rows, whereas the chip's failed
        // row asks for checkNow.
        BinarySnapshot failed = offer(BinaryState::failed);
        failed.failure = QStringLiteral("The download was interrupted");
        QTest::addRow("failed") << failed << "The download was interrupted."
                                << "Try again" << true << -1.0;
    }

    // Each row drawn: its status line and button, the bar filled to the
    // progress in the accent colour over its track, the amber icon.
    void forcedDialogRows()
    {
        QFETCH(BinarySnapshot, snapshot);
        QFETCH(QString, status);
        QFETCH(QString, button);
        QFETCH(bool, enabled);
        QFETCH(double, bar);
        Fakes fakes;
        // Set before the page is built, so the dialog starts out in the row's state instead of
        // changing into it.
        fakes.binary = snapshot;
        fakes.binaryModel->refresh();
        Page page;
        QVERIFY(page.window);
        QQuickItem *line = nullptr;
        QTRY_VERIFY((line = page.overlayItem(QStringLiteral("forcedBinaryUpdateDialog.status"))) && line->isVisible());
        QTest::qWait(400); // the dialog's entrance
        QCOMPARE(text(page.overlayItem(QStringLiteral("ds-dialog-title"))), QStringLiteral("Update required"));
        QCOMPARE(text(page.overlayItem(QStringLiteral("ds-dialog-message"))),
            QStringLiteral("This version of Quorvalis (1.2.0) is no longer supported. Quorvalis 1.5.0 is required."));
        QCOMPARE(text(line), status);
        QQuickItem *updateButton = page.overlayItem(QStringLiteral("forcedBinaryUpdateDialog.button"));
        QCOMPARE(updateButton->property("text").toString(), button);
        QCOMPARE(updateButton->property("actionable").toBool(), enabled);
        QQuickItem *track = page.overlayItem(QStringLiteral("forcedBinaryUpdateDialog.bar"));
        QCOMPARE(track->isVisible(), bar >= 0);
        // Taken before any clicking below, so the pixel checks see the row untouched.
        const QImage image = page.grab();
        saveScreenshot(page.window,
            QStringLiteral("update_forced_dialog_%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
        const QRectF icon = sceneRect(page.overlayItem(QStringLiteral("forcedBinaryUpdateDialog.icon")));
        QVERIFY(pixelsNear(image, icon, QColor(kAmber), 24) > 40);
        // The pixel checks need a filled length, so rows marked -1 skip them; their track was
        // already found hidden.
        if (bar >= 0) {
            const QRectF r = sceneRect(track);
            // Inset at both ends to keep clear of soft edges. On a track 400 px wide, 0.429 fills
            // 171.6 px and the area checked runs from 2 to 169.6; 80% of it must be the accent
            // colour.
            const QRectF filled(r.left() + 2, r.top() + 1, r.width() * bar - 4, r.height() - 2);
            QVERIFY(pixelsNear(image, filled, kAccent, 24) > filled.width() * filled.height() * 0.8);
            // A full bar has no remainder, and at 1.0 the width below would come out as -6.
            if (bar < 1) {
                // Starts 3 px past the fill's end and stops 3 px before the track's, so the
                // blended edge is not mistaken for fill. On the same 400 px track that is 174.6 to
                // 397.
                const QRectF rest(
                    r.left() + r.width() * bar + 3, r.top() + 1, r.width() * (1 - bar) - 6, r.height() - 2);
                // The tolerance is wider than for the fill, which makes this check stricter: even
                // a shade roughly like the accent colour counts against it.
                QCOMPARE(pixelsNear(image, rest, kAccent, 40), 0);
            }
        }
        // A barrier tap does not close it.
        QTest::mouseClick(page.window, Qt::LeftButton, {}, QPoint(20, 880));
        // A dialog that stays open gives nothing to wait for, so this allows a wrongly started
        // close time to show.
        QTest::qWait(100);
        QVERIFY(line->isVisible());
        if (enabled) {
            page.click(updateButton);
            // Comparing the whole list also proves that the barrier tap asked for nothing.
            QTRY_COMPARE(fakes.calls, QStringList { QStringLiteral("requestApply") });
        }
    }

    // Found while no dialog host exists: it comes up once the host does,
    // and the download's fifty notifications leave one dialog, following
    // the progress.
    void oneDialogUnderManyNotifications()
    {
        Fakes fakes;
        Page page(false);
        QVERIFY(page.window);
        fakes.set(downloading(0, 50 * kMiB, 0));
        // Gives a dialog time to appear wrongly; polling for 0 would succeed at once and prove
        // nothing.
        QTest::qWait(100);
        QCOMPARE(page.dialogs(), 0);
        page.window->setProperty("hostMounted", true);
        QTRY_COMPARE(page.dialogs(), 1);
        for (int mib = 1; mib <= 50; ++mib) {
            // Taking 0.001 off keeps the last step at 0.999, short of complete.
            fakes.set(downloading(mib * kMiB, 50 * kMiB, mib / 50.0 - 0.001));
            // Lets the views handle each notification separately, so that fifty of them really get
            // the chance to open fifty dialogs.
            QCoreApplication::processEvents();
        }
        // Steps back from the loop's last value, so the text checked below can come only from this
        // snapshot.
        fakes.set(downloading(21 * kMiB, 50 * kMiB, 0.429));
        QTest::qWait(400);
        QCOMPARE(page.dialogs(), 1);
        QCOMPARE(text(page.overlayItem(QStringLiteral("forcedBinaryUpdateDialog.status"))),
            QStringLiteral("Downloading… 42%"));
        saveScreenshot(page.window, QStringLiteral("update_forced_dialog_after_50_notifications.png"));
        // Return on the focused "Update now" asks for the install.
        fakes.set(offer(BinaryState::ready));
        // The key press must wait for this, as the button cannot be used until the ready state has
        // reached the dialog.
        QTRY_VERIFY(
            page.overlayItem(QStringLiteral("forcedBinaryUpdateDialog.button"))->property("actionable").toBool());
        // Goes to the window without a click first, so it works only if the dialog itself has put
        // the focus on its button.
        QTest::keyClick(page.window, Qt::Key_Return);
        QTRY_COMPARE(fakes.calls, QStringList { QStringLiteral("requestApply") });
        QCOMPARE(page.dialogs(), 1);
    }

    void chipRows_data()
    {
        QTest::addColumn<BinarySnapshot>("snapshot");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("tap"); // what a tap asks for, empty for nothing
        QTest::addRow("available") << offer(BinaryState::available, false) << "Quorvalis 1.5.0 available"
                                   << QColor(kAmber) << "";
        // The helper returns a forced offer. This table clears the flag on its downloading and
        // blocked rows and passes false to offer() for the others.
        BinarySnapshot unsized = downloading(3 * kMiB, 0, 0);
        unsized.isForced = false;
        QTest::addRow("downloading_unsized") << unsized << "Quorvalis 1.5.0 downloading" << QColor(kLightBlue) << "";
        BinarySnapshot sized = downloading(12 * kMiB, 50 * kMiB, 0.24);
        sized.isForced = false;
        QTest::addRow("downloading_24") << sized << "Quorvalis 1.5.0  24%" << QColor(kLightBlue) << "";
        QTest::addRow("verifying") << offer(BinaryState::verifying, false) << "Verifying update…" << QColor(kLightBlue)
                                   << "";
        BinarySnapshot waiting = blocked();
        waiting.isForced = false;
        // While the update waits for the game to close, a tap withdraws the waiting request.
        QTest::addRow("blocked") << waiting << "Updates after Dota closes" << QColor(kAmber) << "cancelPendingApply";
        QTest::addRow("applying") << offer(BinaryState::applying, false) << "Updating…" << QColor(kLightBlue) << "";
        QTest::addRow("failed") << offer(BinaryState::failed, false) << "Update failed" << QColor(kRed) << "checkNow";
    }

    // Each chip drawn in its colour (fill at 14 %, border, label), the ring
    // for a sized download, and its tap: a failed update checks again.
    void chipRows()
    {
        QFETCH(BinarySnapshot, snapshot);
        QFETCH(QString, label);
        QFETCH(QColor, colour);
        QFETCH(QString, tap);
        Fakes fakes;
        fakes.set(snapshot);
        Page page;
        QVERIFY(page.window);
        QQuickItem *indicator = page.item(QStringLiteral("indicator"));
        // An item can be visible before it has been laid out, so the width is checked too.
        QTRY_VERIFY(indicator->isVisible() && indicator->width() > 0);
        QQuickItem *pill = sheet_probe::findItem(indicator, QStringLiteral("updateChip.pill"));
        QCOMPARE(text(sheet_probe::findItem(indicator, QStringLiteral("updateChip.label"))), label);
        QTest::qWait(100);
        const QImage image = page.grab();
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // A close-up with a margin around the chip. The result of save() is not checked, so a
        // missing folder costs the picture and not the test.
        image.copy(sceneRect(indicator).adjusted(-40, -20, 40, 20).toAlignedRect())
            .save(qEnvironmentVariable("QUORVALIS_SCREENSHOT_DIR", QStringLiteral("screenshots"))
                + QStringLiteral("/update_chip_%1.png").arg(tag));
        saveScreenshot(page.window, QStringLiteral("update_chip_%1_window.png").arg(tag));
        const QRectF r = sceneRect(pill);
        // The border's colour at 70 % over the page.
        const QColor border = QColor::fromRgbF(colour.redF() * 0.7 + 0.3 * 4 / 255.0,
            colour.greenF() * 0.7 + 0.3 * 8 / 255.0, colour.blueF() * 0.7 + 0.3 * 14 / 255.0);
        // A strip 3 px high across the pill's top edge, so the border is found even if it lands a
        // pixel off. One unbroken line is nearly as long as the pill, hence the demand for more
        // than half its width.
        QVERIFY(pixelsNear(image, QRectF(r.left() + 4, r.top() - 1, r.width() - 8, 3), border, 20) > r.width() / 2);
        // The fill is far too faint to match the full colour, so these pixels come from what is
        // drawn on top of it, such as the label.
        QVERIFY(pixelsNear(image, r.adjusted(1, 1, -1, -1), colour, 40) > 15);
        if (tag == QLatin1String("downloading_24")) {
            QQuickItem *ring = page.item(QStringLiteral("binaryUpdateIndicator.ring"));
            QVERIFY(ring && ring->isVisible());
            const QRectF ringArea = sceneRect(ring);
            // A quarter turn: the top-right quadrant is drawn, the bottom-left is the track.
            QVERIFY(pixelsNear(image, QRectF(ringArea.center().x(), ringArea.top(), 7, 7), colour, 40) > 3);
            QCOMPARE(pixelsNear(image, QRectF(ringArea.left(), ringArea.center().y() + 1, 6, 6), colour, 30), 0);
            QVERIFY(sheet_probe::findItem(indicator, QStringLiteral("updateChip"))
                        ->property("tooltip")
                        .toString()
                        .endsWith(QStringLiteral("(12.0 / 50.0 MB)")));
        }
        page.click(pill);
        // Some rows expect no request at all, which cannot be polled for, so each row waits the
        // same fixed time.
        QTest::qWait(100);
        QCOMPARE(fakes.calls, tap.isEmpty() ? QStringList() : QStringList { tap });
    }

    // Both ready cards drawn on the panel surface; "Restart now" installs
    // the full release at once, the patch's "Later" dismisses it once the
    // card has closed.
    void popoverCards()
    {
        Fakes fakes;
        // Both updates are ready at once, and the card checked first must be the full release: it
        // takes precedence over the patch.
        fakes.set(offer(BinaryState::ready, false));
        fakes.set(CodePushSnapshot {
            CodePushState::ready, 100, QStringLiteral("1.4.2+37"), QStringLiteral("1.4.2+37+patch4") });
        Page page;
        QVERIFY(page.window);
        page.window->setProperty("popoverShown", true);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = page.card(QStringLiteral("updateCard.panel"))) && panel->isVisible());
        QTest::qWait(400);
        QCOMPARE(text(page.card(QStringLiteral("updateCard.version"))), QStringLiteral("1.2.0 → 1.5.0"));
        QCOMPARE(text(page.card(QStringLiteral("updateCard.note"))),
            QStringLiteral("Quorvalis closes, installs it and reopens. You stay signed in."));
        QCOMPARE(panel->width(), 360.0);
        QImage image = page.grab();
        // At least 20 full rows' worth of the 360 px panel, 7200 pixels, must be the card colour.
        // The tolerance of 3 is tight so that the dark page behind cannot pass for it.
        QVERIFY(pixelsNear(image, sceneRect(panel).adjusted(4, 4, -4, -4), kCard, 3) > 360 * 20);
        saveScreenshot(page.window, QStringLiteral("update_popover_full_release.png"));
        page.click(page.card(QStringLiteral("updateCard.restart")));
        // Compared without waiting: the request is made on the click itself, before the card has
        // faded.
        QCOMPARE(fakes.calls, QStringList { QStringLiteral("requestApply") });
        QTRY_COMPARE(page.window->property("popoverClosed").toInt(), 1);

        // Hiding and showing builds a fresh card. The release is blocked in between, so the new
        // card offers the patch instead.
        page.window->setProperty("popoverShown", false);
        fakes.set(test::blocked(QStringLiteral("a match is in progress"), false));
        page.window->setProperty("popoverShown", true);
        QTRY_VERIFY((panel = page.card(QStringLiteral("updateCard.panel"))) && panel->isVisible());
        QTest::qWait(400);
        QCOMPARE(text(page.card(QStringLiteral("updateCard.version"))), QStringLiteral("1.4.2+37 → 1.4.2+37+patch4"));
        saveScreenshot(page.window, QStringLiteral("update_popover_code_patch.png"));
        page.click(page.card(QStringLiteral("updateCard.later")));
        // Dismissed only once the card has closed; further taps are ignored.
        QCOMPARE(fakes.calls, QStringList { QStringLiteral("requestApply") });
        // Clicked while the card is still fading. Had it been accepted, applyAndRestart would
        // appear in the final list.
        page.click(page.card(QStringLiteral("updateCard.restart")));
        // The counter runs on across cards, so the second close brings it to 2.
        QTRY_COMPARE(page.window->property("popoverClosed").toInt(), 2);
        QCOMPARE(fakes.calls, (QStringList { QStringLiteral("requestApply"), QStringLiteral("dismiss") }));
    }

    // In the foreground the card fades out over 120 ms before it reports
    // closed; in the background it closes at once, at full opacity.
    void closeFadesOnlyInTheForeground()
    {
        Fakes fakes;
        Page page;
        QVERIFY(page.window);
        page.window->setProperty("popoverShown", true);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = page.card(QStringLiteral("updateCard.panel"))) && panel->isVisible());
        QTest::qWait(400);
        QCOMPARE(
            text(page.card(QStringLiteral("updateCard.message"))), QStringLiteral("You are on the latest version."));
        QObject *popover = page.window->property("popover").value<QObject *>();
        // An untyped QML function takes its parameters as QVariant, so an empty one is passed to
        // match the signature.
        QMetaObject::invokeMethod(popover, "close", Q_ARG(QVariant, QVariant()));
        // Must be read right after the call: it shows that the close is still pending while the
        // fade runs.
        QCOMPARE(page.window->property("popoverClosed").toInt(), 0);
        // Half of the 120 ms fade, so the value read next should lie strictly between its two
        // ends.
        QTest::qWait(60);
        const double midway = popover->property("_exit").toDouble();
        QVERIFY2(midway > 0 && midway < 1, qPrintable(QString::number(midway)));
        QTRY_COMPARE(page.window->property("popoverClosed").toInt(), 1);

        page.window->setProperty("popoverShown", false);
        page.window->setProperty("popoverShown", true);
        QTRY_VERIFY((panel = page.card(QStringLiteral("updateCard.panel"))) && panel->isVisible());
        QTest::qWait(400);
        // Switched only once the card is open and settled, so that the close alone runs in the
        // background.
        MotionEnvironment::instance().setForeground(false);
        // Fetched again because the earlier pointer belongs to the card that was hidden.
        popover = page.window->property("popover").value<QObject *>();
        QMetaObject::invokeMethod(popover, "close", Q_ARG(QVariant, QVariant()));
        // No waiting here: the close must be reported before the call returns.
        QCOMPARE(page.window->property("popoverClosed").toInt(), 2);
        QCOMPARE(popover->property("_exit").toDouble(), 1.0);
        const QImage image = page.grab();
        // The page keeps a closed card until popoverShown is cleared, so the panel can still be
        // grabbed to show that it never faded.
        QVERIFY(pixelsNear(image, sceneRect(panel).adjusted(4, 4, -4, -4), kCard, 3) > 360 * 20);
        saveScreenshot(page.window, QStringLiteral("update_popover_closed_in_background.png"));
    }

    // The band shows for a fresh warning when built, opens the settings on
    // a tap, and its close button hides it and forgets the loop.
    void loopBanner()
    {
        Fakes fakes;
        Page page;
        QVERIFY(page.window);
        page.window->setProperty("bannerShown", true);
        QQuickItem *banner = page.window->property("banner").value<QQuickItem *>();
        QVERIFY(banner);
        QVERIFY(!banner->isVisible());
        // Without a warning the band must take up no room, or it would leave a gap in the layout.
        QCOMPARE(banner->height(), 0.0);
        page.window->setProperty("bannerShown", false);

        fakes.loopWarning = true;
        page.window->setProperty("bannerShown", true);
        banner = page.window->property("banner").value<QQuickItem *>();
        QTRY_VERIFY(banner->isVisible() && banner->height() > 0);
        QCOMPARE(text(page.item(QStringLiteral("loopGuardBanner.text"))),
            QStringLiteral("Recent updates were unstable — running last known good version. Tap to see details."));
        QTest::qWait(100);
        const QImage image = page.grab();
        QVERIFY(
            pixelsNear(image, sceneRect(page.item(QStringLiteral("loopGuardBanner.text"))), QColor(kAmber), 40) > 20);
        saveScreenshot(page.window, QStringLiteral("update_loop_banner.png"));
        page.click(page.item(QStringLiteral("loopGuardBanner.text")));
        QTRY_COMPARE(fakes.calls, QStringList { QStringLiteral("openSettings") });
        // The tap on the text did not hide the band, so its close button can still be clicked.
        page.click(page.item(QStringLiteral("loopGuardBanner.dismiss")));
        QTRY_VERIFY(!banner->isVisible());
        QCOMPARE(fakes.calls, (QStringList { QStringLiteral("openSettings"), QStringLiteral("clearLoopWarning") }));
    }

    // In the application's shell: the chip in the app bar, the banner
    // under it, the update icon in the title bar opening the card below
    // its right edge, a press outside closing the card, and the coach's
    // first ready reaching the updater once.
    void placedInTheShell()
    {
        Fakes fakes;
        fakes.loopWarning = true;
        BinarySnapshot sized = downloading(12 * kMiB, 50 * kMiB, 0.24);
        sized.isForced = false;
        fakes.set(sized);
        SignedInShell shell;
        QVERIFY(shell.window);
        // Replaces what the Fakes constructor installed, adding the shell's provider, which could
        // not be had before the shell was built. It is done before signing in, so the first ready
        // signal is not missed.
        UpdateViews::instance().install({ fakes.binaryModel.get(), fakes.patchModel.get(), fakes.guard.get(),
            shell.providers->goalSettingProvider() });
        QVERIFY(QTest::qWaitForWindowExposed(shell.window));
        shell.signIn();
        QQuickItem *chip = nullptr;
        QTRY_VERIFY((chip = shell.item("binaryUpdateIndicator")) && chip->isVisible() && chip->width() > 0);
        QQuickItem *appBar = shell.item("appBar");
        // Being visible is not enough: the chip must sit inside the app bar, not merely somewhere
        // in the window.
        QVERIFY(appBar && appBar->isAncestorOf(chip));
        QTRY_VERIFY(shell.item("loopGuardBanner") && shell.item("loopGuardBanner")->isVisible());
        // Between the app bar's divider and the tabs, once laid out.
        QTRY_VERIFY(
            qAbs(sceneRect(shell.item("loopGuardBanner")).top() - sceneRect(shell.item("mainLayout.divider")).bottom())
                < 0.5
            && sceneRect(shell.item("mainTabBar")).top() >= sceneRect(shell.item("loopGuardBanner")).bottom() - 0.5);
        // Counted by name, since this test looks at single requests and not at the whole log.
        QTRY_COMPARE(fakes.calls.count(QStringLiteral("notifyBackendReady")), 1);

        fakes.set(offer(BinaryState::ready, false));
        QQuickItem *update = nullptr;
        QTRY_VERIFY((update = shell.item("titleBar.update")) && update->isVisible() && update->width() > 0);
        // The icon's entrance widens its slot: click once it stands still.
        QRectF before;
        // QTRY_VERIFY calls this again until two samples 150 ms apart agree. The first pass
        // compares with an empty rectangle and so cannot succeed.
        QTRY_VERIFY([&] {
            const QRectF now = sceneRect(update);
            const bool still = now == before;
            before = now;
            QTest::qWait(150);
            return still;
        }());
        saveScreenshot(shell.window, QStringLiteral("update_shell_chip_and_banner.png"));
        QTest::mouseClick(shell.window, Qt::LeftButton, {},
            update->mapToScene(QPointF(update->width() / 2, update->height() / 2)).toPoint());
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = sheet_probe::findItem(shell.window->contentItem(), QStringLiteral("updateCard.panel")))
            && panel->isVisible());
        QTest::qWait(400);
        // Polled because the layout may still be settling, with 1.5 px allowed for rounding. The
        // message gives both edges if they never meet.
        QTRY_VERIFY2(qAbs(sceneRect(panel).right() - sceneRect(update).right()) < 1.5,
            qPrintable(QStringLiteral("card ends at %1, icon at %2")
                           .arg(sceneRect(panel).right())
                           .arg(sceneRect(update).right())));
        QVERIFY(sceneRect(panel).top() > sceneRect(update).bottom());
        saveScreenshot(shell.window, QStringLiteral("update_shell_popover.png"));
        QTest::mouseClick(shell.window, Qt::LeftButton, {}, QPoint(400, 600));
        // Waits until the panel has left the item tree, not just until it is hidden.
        QTRY_VERIFY(!sheet_probe::findItem(shell.window->contentItem(), QStringLiteral("updateCard.panel")));
        QVERIFY(fakes.calls.count(QStringLiteral("requestApply")) == 0);
        // Sends a second change from not ready to ready. The count must stay at 1, so only the
        // first one is passed on.
        shell.providers->goalSettingProvider()->setBackendReady(false);
        shell.providers->goalSettingProvider()->setBackendReady(true);
        QCOMPARE(fakes.calls.count(QStringLiteral("notifyBackendReady")), 1);
        // Needed before the function ends: the shell is destroyed before Fakes, and the shared
        // instance would otherwise keep pointing at its provider until the Fakes destructor ran.
        UpdateViews::instance().install({});
    }
};

QTEST_MAIN(TestUpdateViews)
#include "tst_update_views.moc"
