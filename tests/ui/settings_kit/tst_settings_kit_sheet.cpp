// The settings kit in a real (virtual X) window: screenshots of the kit at
// two window sizes, the confirmation answering false for every dismissal,
// the key capture driven by key events, and hostile texts shown literally.
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/settings/role_hotkeys_section_controller.h"
#include "presentation/widgets/common/custom_dialog_result.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "scripted_hotkey_source.h"
#include "sheet_probe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives one settings gallery window that initTestCase builds over a scripted hotkey source and
// the test functions then share. They find items by object name, send real mouse and key events
// through the window, and read the outcome from item properties, the source's call list, the
// recorded event names or a dialog's result signal. Since Qt Test runs the slots in the order of
// declaration, each test has to leave the window without an open dialog and at its first size for
// the next one.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;
using namespace sheet_probe;

// The source is declared before the view, so it is destroyed after it. The installed collaborators
// hold only a raw pointer to the source while the window is alive.
class TestSettingsKitSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedSource> m_source;
    // Event names in the order in which they were logged; their parameters are dropped. The list
    // is not cleared between tests, so a test looks at its last entry.
    QList<QString> m_events;
    std::unique_ptr<QQuickView> m_view;

    // Null until setSource has loaded the file, so the helpers built on it work only after
    // initTestCase.
    QQuickItem *root() const { return m_view->rootObject(); }
    QQuickItem *item(const char *name) const { return findItem(m_view->contentItem(), QLatin1String(name)); }
    // Popups are no items: they hang off the dialog host.
    QObject *popup(const char *name) const { return root()->findChild<QObject *>(QLatin1String(name)); }
    // Looks in two steps, first the gallery's own wrapper and then the kit's line inside it, so
    // that a line of the same name elsewhere in the window is not picked up.
    QQuickItem *kitResultLine() const { return findItem(item("result.line"), QStringLiteral("settings-result-line")); }

    void save(const QString &name)
    {
        // Keeps the event loop running for a moment, so that running transitions and pending
        // layout can move on before the picture is taken.
        QTest::qWait(150);
        const QImage image = m_view->grabWindow();
        QVERIFY(image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/%1.png").arg(name)));
    }

    // Clicks the centre of the item in window coordinates, so the event takes the same route as a
    // user's click and lands on whatever lies on top there.
    void clickItem(QQuickItem *target)
    {
        // A failed check returns from this helper only. It guards the use of the pointer below,
        // while the calling test runs on, already marked as failed.
        QVERIFY(target);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneRect(target).center().toPoint());
    }

    // Opens the confirmation and hands back its result object before anything has answered it, so
    // the caller can still attach a spy and see the first answer.
    DialogResult *openConfirm(bool destructive)
    {
        // The call runs directly, because the root lives in this thread, so lastResult already
        // belongs to this opening when the next line reads it.
        QMetaObject::invokeMethod(root(), "openConfirm", Q_ARG(bool, destructive));
        auto *result = root()->property("lastResult").value<DialogResult *>();
        // The waiting macro contains a plain return, which does not compile in a function with a
        // return value, hence the lambda. On a timeout only the lambda ends, and the result is
        // still returned.
        [&] { QTRY_VERIFY(popup("settingsConfirm") && popup("settingsConfirm")->property("opened").toBool()); }();
        QTest::qWait(100);
        return result;
    }

private Q_SLOTS:
    // Runs once before the tests, and none of them runs if a check here fails. The collaborators
    // must be installed before the QML is loaded, because the section starts asking its source as
    // soon as it is up.
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
        m_source = std::make_unique<ScriptedSource>(Clock::system());
        // Marks 3 with Ctrl and Shift as taken in the game. The gallery test expects a clash on
        // hotkey-row-3 and none on hotkey-row-1.
        m_source->dotaBindings.insert(ScriptedSource::comboKey("3", { "ctrl", "shift" }), "Select All Units");
        m_source->detected = true;
        RoleHotkeysCollaborators::install(
            { m_source.get(), [this](const QString &name, const QVariantMap &) { m_events.append(name); }, nullptr });
        m_view = std::make_unique<QQuickView>();
        // The engine has to be configured before setSource, since the imports are resolved while
        // the file loads.
        configureQmlEngine(*m_view->engine());
        // Ties the root's size to the window's, which the gallery test uses to tell when a resize
        // has arrived.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1440, 900);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SETTINGS_KIT_QML)));
        // On a load error the first message of the engine becomes the failure text; the empty
        // check keeps first() off an empty list.
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->requestActivate();
        // Key events and active focus need an active window, so being exposed is not enough for
        // the capture tests.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        QVERIFY(DialogService::instance().hostMounted());
        // The section loads after its first frame.
        QTRY_COMPARE(m_source->calls, (QStringList { "bindings", "keybinds", "detected" }));
    }

    void galleryAtBothWindowSizes()
    {
        // The rows appear some time after the window does, so the test waits for row 5 before it
        // reads the others.
        QTRY_VERIFY(item("hotkey-row-5"));
        QQuickItem *clash = findItem(item("hotkey-row-3"), QStringLiteral("hotkey-row-clash"));
        QVERIFY(clash && clash->isVisible());
        // The clash item has to exist in a row without a clash too, only hidden, because the
        // lookup is used without a null check.
        QVERIFY(!findItem(item("hotkey-row-1"), QStringLiteral("hotkey-row-clash"))->isVisible());
        QVERIFY(item("role-hotkeys-dota-tag")->isVisible());
        QMetaObject::invokeMethod(
            root(), "showResult", Q_ARG(QString, QStringLiteral("Hard support hotkey reset")), Q_ARG(bool, false));
        QTRY_VERIFY(kitResultLine()->isVisible());
        for (const QSize size : { QSize(1440, 900), QSize(1280, 800) }) {
            m_view->resize(size);
            // A resize reaches the scene through the event loop. Waiting for the root's new width
            // keeps a picture named settings_kit_1280x800 from showing the 1440 layout.
            QTRY_COMPARE(root()->width(), qreal(size.width()));
            save(QStringLiteral("settings_kit_%1x%2").arg(size.width()).arg(size.height()));
        }
        // Later tests count on this size, for example the click beside the dialog at x 10, y 450.
        m_view->resize(1440, 900);
    }

    void linkRowsReactOnlyWithAnAction()
    {
        QQuickItem *inert = item("link.inert");
        QVERIFY(!inert->isEnabled());
        QTest::mouseMove(m_view.get(), sceneRect(inert).center().toPoint());
        // That something does not happen cannot be polled for, so the pointer rests for a fixed
        // time before the hover state is read.
        QTest::qWait(50);
        QVERIFY(!inert->property("hovered").toBool());
        QQuickItem *active = item("link.active");
        QVERIFY(active->isEnabled());
        QTest::mouseMove(m_view.get(), sceneRect(active).center().toPoint());
        QTRY_VERIFY(active->property("hovered").toBool());
        clickItem(active);
        QTRY_VERIFY(root()->property("tapped").toBool());
    }

    // Escape, a click outside and Cancel must each resolve the result once with false. The last
    // round presses Confirm and expects true, which shows that the false answers come from the way
    // of closing. Each round waits until the popup is gone, as openConfirm could otherwise find
    // the old one by name.
    void everyDismissalOfTheConfirmationAnswersFalse()
    {
        {
            DialogResult *result = openConfirm(false);
            save(QStringLiteral("settings_confirm"));
            // Attached after opening and before the key press, so a count of 1 means exactly one
            // answer to this dismissal.
            QSignalSpy answered(result, &DialogResult::resolved);
            QTest::keyClick(m_view.get(), Qt::Key_Escape);
            QTRY_COMPARE(answered.count(), 1);
            // The outer first() is the argument list of the first emission, the inner one its only
            // checked argument, the answer.
            QCOMPARE(answered.first().first(), QVariant(false));
        }
        QTRY_VERIFY(!popup("settingsConfirm"));
        {
            DialogResult *result = openConfirm(true);
            save(QStringLiteral("settings_confirm_destructive"));
            QSignalSpy answered(result, &DialogResult::resolved);
            // Ten pixels from the left edge and halfway down the 900 pixel window, a point meant
            // to miss the dialog.
            QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(10, 450));
            QTRY_COMPARE(answered.count(), 1);
            QCOMPARE(answered.first().first(), QVariant(false));
        }
        QTRY_VERIFY(!popup("settingsConfirm"));
        {
            DialogResult *result = openConfirm(false);
            QSignalSpy answered(result, &DialogResult::resolved);
            clickItem(item("settingsConfirm.cancel"));
            QTRY_COMPARE(answered.count(), 1);
            QCOMPARE(answered.first().first(), QVariant(false));
        }
        QTRY_VERIFY(!popup("settingsConfirm"));
        {
            DialogResult *result = openConfirm(false);
            QSignalSpy answered(result, &DialogResult::resolved);
            clickItem(item("settingsConfirm.confirm"));
            QTRY_COMPARE(answered.count(), 1);
            QCOMPARE(answered.first().first(), QVariant(true));
        }
        QTRY_VERIFY(!popup("settingsConfirm"));
    }

    void theCaptureTakesKeyEventsAndSaves()
    {
        clickItem(findItem(item("hotkey-row-2"), QStringLiteral("hotkey-row-edit")));
        QTRY_VERIFY(popup("hotkeyCaptureDialog") && popup("hotkeyCaptureDialog")->property("opened").toBool());
        QCOMPARE(m_events.last(), QStringLiteral("b_hotkey_edit"));
        // Keys sent before the capture area has the focus would go elsewhere and be lost to it.
        QTRY_VERIFY(item("hotkeyCapture.keys")->hasActiveFocus());
        QVERIFY(item("hotkeyCapture.placeholder")->isVisible());
        QQuickItem *confirm = item("hotkeyCapture.confirm");
        QVERIFY(!confirm->property("actionable").toBool());

        // The modifiers are released again before F is clicked, and F is sent without modifier
        // flags. The chips can therefore show all three only if the capture remembers the earlier
        // presses.
        QTest::keyPress(m_view.get(), Qt::Key_Control);
        QTest::keyRelease(m_view.get(), Qt::Key_Control);
        QTest::keyPress(m_view.get(), Qt::Key_Shift);
        QTest::keyRelease(m_view.get(), Qt::Key_Shift);
        QTest::keyClick(m_view.get(), Qt::Key_F);
        QObject *capture = popup("hotkeyCaptureDialog")->property("capture").value<QObject *>();
        QTRY_COMPARE(capture->property("chips").toStringList(), (QStringList { "Ctrl", "Shift", "F" }));
        QTRY_VERIFY(confirm->property("actionable").toBool());
        QList<QQuickItem *> chips;
        // Takes at most one chip from each direct child, so children that hold none, such as a
        // repeater, do not add to the count.
        for (QQuickItem *child : item("hotkeyCapture.chips")->childItems())
            if (QQuickItem *chip = findItem(child, QStringLiteral("hotkey-chip")))
                chips.append(chip);
        QCOMPARE(chips.size(), 3);
        save(QStringLiteral("hotkey_capture"));

        // Enter confirms now that Confirm is enabled.
        QTest::keyClick(m_view.get(), Qt::Key_Return);
        QTRY_VERIFY(!popup("hotkeyCaptureDialog"));
        // The saved form differs from the chips: the row's number, the modifiers in lower case
        // joined by a comma, then the key. Chips Ctrl, Shift, F on row 2 give "update 2 ctrl,shift
        // f".
        QCOMPARE(m_source->calls.last(), QStringLiteral("update 2 ctrl,shift f"));
        QCOMPARE(m_events.last(), QStringLiteral("b_hotkey_confirm"));
    }

    void escapeClosesTheCaptureWithoutSaving()
    {
        clickItem(findItem(item("hotkey-row-1"), QStringLiteral("hotkey-row-edit")));
        QTRY_VERIFY(popup("hotkeyCaptureDialog") && popup("hotkeyCaptureDialog")->property("opened").toBool());
        QTRY_VERIFY(item("hotkeyCapture.keys")->hasActiveFocus());
        // Counted once the dialog is open, so any call the rejected key or Escape caused would
        // change the number compared at the end.
        const qsizetype calls = m_source->calls.size();
        QTest::keyPress(m_view.get(), Qt::Key_Alt);
        QTest::keyClick(m_view.get(), Qt::Key_Semicolon);
        QTRY_COMPARE(item("hotkeyCapture.note")->property("text").toString(),
            QStringLiteral("This key can't be used as a hotkey."));
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!popup("hotkeyCaptureDialog"));
        QCOMPARE(m_source->calls.size(), calls);
    }

    // Feeds markup as data and checks two things: the text property keeps it unchanged, and the
    // text items that hold it have the plain text format.
    void hostileTextsAreShownLiterally()
    {
        QString hostile;
        hostile.reserve(100000);
        // The piece has 9 characters, so 11112 rounds give 100008, and truncate cuts that to
        // exactly 100000, leaving a lone "<" at the end.
        while (hostile.size() < 100000)
            hostile += QStringLiteral("<b>x</b> ");
        hostile.truncate(100000);
        root()->setProperty("hostileText", hostile);
        QMetaObject::invokeMethod(root(), "showResult", Q_ARG(QString, hostile), Q_ARG(bool, true));
        QTRY_COMPARE(kitResultLine()->property("text").toString(), hostile);
        // Every text that holds markup is drawn as plain text.
        int checked = 0;
        // A std::function, because the lambda calls itself by name. A failed comparison leaves
        // only the call for that node, and the walk goes on with its siblings.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *node) {
            const QVariant text = node->property("text");
            if (node->inherits("QQuickText") && text.toString().contains(QLatin1String("<b>"))) {
                QCOMPARE(node->property("textFormat").toInt(), int(Qt::PlainText));
                ++checked;
            }
            // Follows the visual tree rather than QObject children, so items made by loaders and
            // repeaters are visited too.
            for (QQuickItem *child : node->childItems())
                walk(child);
        };
        walk(m_view->contentItem());
        // The markup row's label and description, the long row, the line.
        QVERIFY2(checked >= 4, qPrintable(QString::number(checked)));
        QVERIFY(item("row.hostile")->height() > 0);
        root()->setProperty("hostileText", QString());
    }
};

QTEST_MAIN(TestSettingsKitSheet)
#include "tst_settings_kit_sheet.moc"
