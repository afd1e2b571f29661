// Dialogs, the snack bar and hover tooltips in a real (virtual X) window:
// what closes which dialog, where tooltips open, and screenshots of each.
#include "core/theme/app_colors.h"
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/widgets/common/custom_dialog_result.h"
#include "presentation/widgets/common/snack_bar_queue.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "sheet_probe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives one live QML window with synthetic mouse and key input and watches dialogs, tooltips and
// the snack bar respond. Dialogs are opened by invoking a function on the QML root, found as
// QObject children, and answered through the DialogResult that the root exposes as lastResult.
// Tooltips and dialog buttons are found through the visual item tree instead. The tests share the
// window and the singleton services, so something left open by one test is still there for the
// next.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace sheet_probe;

class TestDialogsSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQuickView> m_view;

    QQuickItem *root() const { return m_view->rootObject(); }

    // QVERIFY returns from this helper only: a failed save marks the running test as failed, yet
    // the caller carries on with its next statement.
    void save(const char *name)
    {
        QTest::qWait(150);
        const QImage image = m_view->grabWindow();
        QVERIFY(image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name))));
    }

    // Starts at the window's content item, the parent of the loaded root, so items placed beside
    // the root are found as well.
    QQuickItem *overlayItem(const QString &name) const { return findItem(m_view->contentItem(), name); }

    // Read this again after each opening; the result of an earlier dialog is gone once it has been
    // answered.
    DialogResult *lastResult() const { return root()->property("lastResult").value<DialogResult *>(); }

    // Waits first for the dialog object to exist and then for its opened property. The QTRY macros
    // leave by a plain return, which a function returning a pointer cannot contain, hence the
    // lambdas. After a timeout the failure is recorded and the function still returns: null if no
    // dialog appeared, or the dialog if it appeared but did not open.
    QObject *openDialog(const char *opener, const char *name)
    {
        QMetaObject::invokeMethod(root(), opener);
        QObject *dialog = nullptr;
        [&] { QTRY_VERIFY((dialog = root()->findChild<QObject *>(QLatin1String(name)))); }();
        if (dialog)
            [&] { QTRY_VERIFY(dialog->property("opened").toBool()); }();
        return dialog;
    }

    // The item must exist, since sceneRect dereferences it. The click goes through the window at
    // the item's centre, so whatever lies on top there receives it.
    void clickItem(QQuickItem *item)
    {
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneRect(item).center().toPoint());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->resize(1440, 900);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_DIALOGS_QML)));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Keys reach a popup only through the active window.
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // Without a host DialogService answers a dialog with an invalid value, so the dialog tests
        // below depend on the QML having mounted one.
        QVERIFY(DialogService::instance().hostMounted());
    }

    void tooltipsOpenAboveAtTheBottomEdgeAndBelowAtTheTop()
    {
        QQuickItem *bottomRight = findItem(root(), "hover.bottomRight");
        QTest::mouseMove(m_view.get(), sceneRect(bottomRight).center().toPoint());
        QQuickItem *tip = nullptr;
        QTRY_VERIFY((tip = overlayItem("hoverTooltip")));
        QVERIFY(!tip->property("below").toBool());
        QQuickItem *box = findItem(tip, "hoverTooltip.box");
        const QRectF boxRect = sceneRect(box);
        // Flush with the right edge, the arrow's tip 10 px above the target.
        QCOMPARE(boxRect.right(), 1440.0);
        // The tip's bottom includes the arrow, so it is the tip item that is measured here and not
        // the box.
        QCOMPARE(sceneRect(tip).bottom(), sceneRect(bottomRight).top() - 10);
        save("tooltip_above_right_edge");

        QQuickItem *topLeft = findItem(root(), "hover.topLeft");
        QTest::mouseMove(m_view.get(), sceneRect(topLeft).center().toPoint());
        // Looked up afresh on each try, because the tooltip of the first target may have been
        // replaced; the earlier pointer must not be reused.
        QTRY_VERIFY(overlayItem("hoverTooltip") && overlayItem("hoverTooltip")->property("below").toBool());
        // Never two at once.
        int tips = 0;
        // findItem stops at its first match, so each direct child of the content item is searched
        // separately to get a count.
        for (QQuickItem *child : m_view->contentItem()->childItems()) {
            if (findItem(child, "hoverTooltip"))
                ++tips;
        }
        QCOMPARE(tips, 1);
        QCOMPARE(sceneRect(overlayItem("hoverTooltip")).top(), sceneRect(topLeft).bottom() + 10);
        save("tooltip_below_left_edge");
        // A spot in the middle of the window, away from both corner targets, ends the hover.
        QTest::mouseMove(m_view.get(), QPoint(700, 450));
        QTRY_VERIFY(!overlayItem("hoverTooltip"));
    }

    void escapeAndAnOutsideClickCloseTheDismissibleDialog()
    {
        QVERIFY(openDialog("openCustom", "customDialog"));
        save("custom_dialog");
        {
            // A result is gone once answered; its signal carries the value.
            QSignalSpy answered(lastResult(), &DialogResult::resolved);
            QTest::keyClick(m_view.get(), Qt::Key_Escape);
            QTRY_COMPARE(answered.count(), 1);
            // Closing without choosing an action answers with an invalid QVariant, which callers
            // can tell apart from a real value such as false.
            QVERIFY(!answered.first().first().isValid());
        }
        // The old dialog has to be gone before the next opening; otherwise findChild could return
        // it and openDialog would take it for the new one.
        QTRY_VERIFY(!root()->findChild<QObject *>("customDialog"));
        {
            QVERIFY(openDialog("openCustom", "customDialog"));
            QSignalSpy answered(lastResult(), &DialogResult::resolved);
            // Near the left edge at half height, outside the dialog but still inside the window.
            QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(20, 450));
            QTRY_COMPARE(answered.count(), 1);
            QVERIFY(!answered.first().first().isValid());
        }
        QTRY_VERIFY(!root()->findChild<QObject *>("customDialog"));
        {
            // An action closes it with its value.
            QVERIFY(openDialog("openCustom", "customDialog"));
            QSignalSpy answered(lastResult(), &DialogResult::resolved);
            QTest::qWait(100);
            clickItem(findItem(m_view->contentItem(), "customDialog.logOut"));
            QTRY_COMPARE(answered.count(), 1);
            QCOMPARE(answered.first().first(), QVariant(true));
        }
        QTRY_VERIFY(!root()->findChild<QObject *>("customDialog"));
    }

    void onlyAnActionClosesTheNonDismissibleDialog()
    {
        QObject *dialog = openDialog("openStrict", "nonDismissibleDialog");
        QVERIFY(dialog);
        save("non_dismissible_dialog");
        QSignalSpy answered(lastResult(), &DialogResult::resolved);
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(20, 450));
        // A refused close gives no signal to wait for, so events get 100 ms before the test checks
        // that nothing changed.
        QTest::qWait(100);
        QVERIFY(dialog->property("opened").toBool());
        QCOMPARE(answered.count(), 0);
        clickItem(findItem(m_view->contentItem(), "strict.allow"));
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(answered.first().first().toString(), QStringLiteral("allow"));
    }

    void snackBarShowsItsEdgeBar()
    {
        SnackBarQueue::instance().show(SnackBarQueue::sessionSummaryReady({}));
        // The bar is part of the loaded scene and is only shown or hidden, so it can be looked up
        // before it is visible.
        QQuickItem *bar = findItem(root(), "snackBar");
        QTRY_VERIFY(bar->isVisible());
        save("snack_bar");
        const QImage image = m_view->grabWindow();
        const QRectF r = sceneRect(bar);
        // One pixel in lies on the coloured edge bar and four pixels in is already the panel,
        // which also limits how wide the bar may be. The edge gets a tolerance of 24 instead of
        // the default 6.
        const QColor edge = at(image, QPointF(r.left() + 1, r.center().y()));
        const QColor inside = at(image, QPointF(r.left() + 4, r.center().y()));
        QVERIFY2(near(edge, QColor::fromRgba(0xFF3D8BFF), 24), qPrintable(edge.name()));
        QVERIFY2(near(inside, QColor::fromRgba(0xFF0F1725)), qPrintable(inside.name()));
        // This message does not leave by itself, so it has to be dismissed to clear the window.
        SnackBarQueue::instance().dismiss();
        QTRY_VERIFY(!bar->isVisible());
    }

    void cleanupTestCase() { m_view.reset(); }
};

QTEST_MAIN(TestDialogsSheet)
#include "tst_dialogs_sheet.moc"
