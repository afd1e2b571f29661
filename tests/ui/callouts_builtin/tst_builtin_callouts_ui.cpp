// The built-in callouts tab in a real (virtual X) window over the real
// provider and a scripted backend, with the app's own dialogs: the rows and
// their controls and kinds, a switched-off row drawn at 60 %, an icon
// filling its square, catalog markup drawn as literal text, the reword
// dialog refusing a digit, and the clash dialog
// before a save ("Change time" sends nothing, "Keep overlap" saves); the
// voice preview in the row and in the reword dialog, over a stand-in coach.
#include "callout_icon_probe.h"
#include "core/theme/font_registry.h"
#include "presentation/providers/coach_callouts_provider.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/coach_callouts/builtin/builtin_callouts_controller.h"
#include "presentation/screens/coach_callouts/screen/callout_preview_controller.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "builtin_callouts_catalog.h"
#include "support/scripted_callouts_remote.h"
#include "sheet_probe.h"
#include "support/frame_probe.h"
#include "support/task_probe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;
using namespace sheet_probe;
using namespace callout_icon_probe;

// Generous: a loaded machine builds a dialog's first instance slowly.
constexpr int kWait = 15000;

class TestBuiltinCalloutsUi : public QObject
{
    Q_OBJECT

    std::shared_ptr<ScriptedCalloutsRemote> m_remote = std::make_shared<ScriptedCalloutsRemote>();
    std::unique_ptr<CoachCalloutsProvider> m_provider;
    std::unique_ptr<QQuickView> m_view;
    // The coach's control API as the preview buttons reach it: what it was
    // asked to speak, and whether it takes the text.
    QStringList m_spoken;
    QStringList m_notices;
    bool m_coachTakes = true;

    QQuickItem *item(const QString &name) const { return findItem(m_view->contentItem(), name); }
    // A dialog, or an item inside one: the popups are children of the
    // dialog host, their items on the window's overlay.
    QQuickItem *dialogItem(const QString &dialog, const QString &name = QString()) const
    {
        QObject *popup = m_view->rootObject()->findChild<QObject *>(dialog);
        if (!popup || !popup->property("visible").toBool())
            return nullptr;
        QQuickItem *content = popup->property("contentItem").value<QQuickItem *>();
        return name.isEmpty() ? content : findItem(content, name);
    }
    QQuickItem *rowOf(const QString &ruleId) const { return item(QStringLiteral("callout-row-") + ruleId); }

    // Positioners lay out when a frame is drawn: a control moved by a change
    // (a tag or a button that appeared) is where it shows only after one.
    void settle()
    {
        QVERIFY(FrameProbe(m_view.get(), 5000).timeToFrame([this] { m_view->update(); }) >= 0);
    }

    void click(QQuickItem *target)
    {
        QVERIFY(target);
        settle();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneRect(target).center().toPoint());
    }
    void save(const QString &name)
    {
        QTest::qWait(150);
        QVERIFY(m_view->grabWindow().save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/%1.png").arg(name)));
    }

    static QColor brightestIn(const QImage &image, const QRectF &area)
    {
        const QRect r = area.toAlignedRect().intersected(image.rect());
        QColor best(Qt::black);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (brightness(image.pixelColor(x, y)) > brightness(best))
                    best = image.pixelColor(x, y);
        return best;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);
        CalloutRulesState rules = catalog();
        rules.rules[1].text = QStringLiteral("<img src=\"http://127.0.0.1:1/x.png\">Pull now");
        m_remote->state = rules;
        m_provider = std::make_unique<CoachCalloutsProvider>(m_remote);
        m_provider->updateAuth(QStringLiteral("token"));
        QVERIFY(runUntilDone(m_provider->loadRules())->done);
        BuiltinCalloutsCollaborators c;
        c.provider = m_provider.get();
        c.useAppDialogs();
        BuiltinCalloutsCollaborators::install(std::move(c));
        CalloutPreviewController::installCollaborators(
            { [this](QString text) -> QCoro::Task<bool> {
                 m_spoken << text;
                 co_return m_coachTakes;
             },
                [this](const QString &text) { m_notices << text; } });

        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1440, 900);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_BUILTIN_CALLOUTS_QML)));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void rowsAndMarkup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(QStringLiteral("stack_camp")), kWait);
        QCOMPARE(item(QStringLiteral("callouts-summary-value-0"))->property("text").toString(), QStringLiteral("4"));
        QVERIFY(item(QStringLiteral("callouts-kind-timed"))->property("label").toString().startsWith("Timed"));
        QQuickItem *pull = rowOf(QStringLiteral("pull_camp"));
        QQuickItem *phrase = findItem(pull, QStringLiteral("callout-row-phrase"));
        QVERIFY(phrase);
        const QQuickItem *words = phrase->childItems().first();
        QCOMPARE(words->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(words->property("text").toString().contains(QStringLiteral("<img")));

        // Switched off, the row's text column is drawn at 60 %.
        click(findItem(pull, QStringLiteral("callout-row-switch")));
        QTRY_VERIFY_WITH_TIMEOUT(m_provider->isBuiltinPending(QStringLiteral("pull_camp")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(findItem(rowOf(QStringLiteral("pull_camp")), QStringLiteral("callout-row-name"))
                         ->parentItem()->parentItem()->opacity(),
            0.6, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("callouts-save-bar"))->isVisible(), kWait);
        save(QStringLiteral("callouts_builtin_timed_row_off"));
        {
            // On screen too: the off row's title is the on row's colour
            // blended 60 % over the card.
            settle();
            const QImage shot = m_view->grabWindow();
            const QColor card(0x04, 0x08, 0x0E);
            const QColor on = brightestIn(shot, sceneRect(findItem(rowOf(QStringLiteral("stack_camp")), QStringLiteral("callout-row-name"))));
            const QColor off = brightestIn(shot, sceneRect(findItem(rowOf(QStringLiteral("pull_camp")), QStringLiteral("callout-row-name"))));
            QVERIFY2(near(on, QColor(0xD6, 0xE4, 0xF5), 12), qPrintable(on.name()));
            const auto blend = [&](int fg, int bg) { return int(bg + 0.6 * (fg - bg) + 0.5); };
            const QColor expected(blend(on.red(), card.red()), blend(on.green(), card.green()), blend(on.blue(), card.blue()));
            QVERIFY2(near(off, expected, 10), qPrintable(off.name() + QStringLiteral(" for ") + expected.name()));
        }
        click(findItem(rowOf(QStringLiteral("pull_camp")), QStringLiteral("callout-row-switch")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_provider->hasUnsavedChanges(), kWait);
    }

    void rowKindsAndIcons()
    {
        auto *tab = item(QStringLiteral("builtinCalloutsTab"))->property("controller").value<BuiltinCalloutsController *>();
        QVERIFY(tab);
        // A stepper's plus draws the add outline across its 14 px square
        // (5..19 of 24 units, so 2..12 px), in the stepper's muted blue-grey.
        settle();
        QQuickItem *plus = findItem(rowOf(QStringLiteral("stack_camp")), QStringLiteral("callout-stepper-plus"));
        QQuickItem *icon = findItem(plus, QStringLiteral("callout-icon"));
        QVERIFY(icon);
        const QImage shot = m_view->grabWindow();
        const QRect drawn = inkOf(shot, icon).drawn;
        QVERIFY2(qAbs(drawn.left() - 2) <= 1 && qAbs(drawn.right() - 11) <= 1 && qAbs(drawn.top() - 2) <= 1
                && qAbs(drawn.bottom() - 11) <= 1,
            qPrintable(QStringLiteral("%1,%2 %3x%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
        verifyIconDrawn(shot, plus, QStringLiteral("add"), 14);
        // The m:ss field's info mark and its clock button are outlines in
        // their squares as well, not text.
        QQuickItem *field = item(QStringLiteral("sheet-mmss-field"));
        verifyIconDrawn(shot, findItem(field, QStringLiteral("info-hint")), QStringLiteral("info_outline"), 14);
        verifyIconDrawn(shot, findItem(field, QStringLiteral("mmss-picker-field-pick")), QStringLiteral("access_time"), 16);
        if (QTest::currentTestFailed())
            return;

        // The smart row's sentence and the event rows' hints, as drawn.
        tab->selectKind(QStringLiteral("smart"));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(QStringLiteral("gold_unspent")), kWait);
        QVERIFY(findItem(rowOf(QStringLiteral("gold_unspent")), QStringLiteral("callout-row-sentence"))->isVisible());
        save(QStringLiteral("callouts_builtin_smart_row"));
        tab->selectKind(QStringLiteral("events"));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(QStringLiteral("roshan_spawn_imminent")), kWait);
        save(QStringLiteral("callouts_builtin_event_rows"));
        tab->selectKind(QStringLiteral("timed"));
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(QStringLiteral("stack_camp")), kWait);
    }

    void rewordRefusesADigit()
    {
        click(findItem(rowOf(QStringLiteral("stack_camp")), QStringLiteral("callout-row-edit")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogItem(QStringLiteral("callout-reword-dialog")), kWait);
        QObject *dialog = m_view->rootObject()->findChild<QObject *>(QStringLiteral("callout-reword-dialog"));
        QQuickItem *content = dialogItem(QStringLiteral("callout-reword-dialog"));
        QQuickItem *input = findItem(content, QStringLiteral("settings-field-input"));
        QVERIFY(input);
        input->setProperty("text", QStringLiteral("Stack at 53"));
        click(findItem(content, QStringLiteral("callout-reword-dialog.save")));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->property("message").toString(),
            QStringLiteral("Numbers can't be read aloud clearly. Spell them out, for example 'three'."), kWait);
        save(QStringLiteral("callouts_builtin_reword_refused"));
        input->setProperty("text", QStringLiteral("  Stack the camp now  "));
        click(findItem(content, QStringLiteral("callout-reword-dialog.save")));
        QTRY_COMPARE_WITH_TIMEOUT(m_provider->effectiveOverride(QStringLiteral("stack_camp")).value_or(BuiltinOverride {}).text,
            std::optional<QString>(QStringLiteral("Stack the camp now")), kWait);
    }

    void previewInRowAndRewordDialog()
    {
        // The reword dialog before is gone, not only closing.
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_view->rootObject()->findChild<QObject *>(QStringLiteral("callout-reword-dialog")), kWait);
        // In the row: after "Edit", before the stepper, "Reset" and the switch.
        QQuickItem *row = rowOf(QStringLiteral("stack_camp"));
        QQuickItem *preview = findItem(row, QStringLiteral("callout-preview-button.compact"));
        QVERIFY(preview && preview->isVisible());
        const auto left = [](QQuickItem *i) { return sceneRect(i).left(); };
        QVERIFY(left(findItem(row, QStringLiteral("callout-row-edit"))) < left(preview));
        QVERIFY(left(preview) < left(findItem(row, QStringLiteral("callout-stepper-minus"))));
        QVERIFY(left(findItem(row, QStringLiteral("callout-stepper-plus")))
            < left(findItem(row, QStringLiteral("callout-row-reset"))));
        QVERIFY(left(findItem(row, QStringLiteral("callout-row-reset")))
            < left(findItem(row, QStringLiteral("callout-row-switch"))));

        // The row speaks its current (reworded) words.
        m_spoken.clear();
        m_notices.clear();
        click(preview);
        QTRY_COMPARE_WITH_TIMEOUT(m_spoken, QStringList { QStringLiteral("Stack the camp now") }, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("actionable").toBool(), kWait);
        QVERIFY(m_notices.isEmpty());

        // A coach that does not take it: the notice, and the button is back.
        m_coachTakes = false;
        click(preview);
        QTRY_COMPARE_WITH_TIMEOUT(m_notices, QStringList { CalloutPreviewController::kCoachNeededText }, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(preview->property("actionable").toBool(), kWait);
        m_coachTakes = true;

        // In the reword dialog it follows the field: blank words disable it,
        // and it speaks what is typed, trimmed, before anything is saved.
        click(findItem(row, QStringLiteral("callout-row-edit")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogItem(QStringLiteral("callout-reword-dialog")), kWait);
        QQuickItem *content = dialogItem(QStringLiteral("callout-reword-dialog"));
        QQuickItem *full = findItem(content, QStringLiteral("callout-preview-button.full"));
        QVERIFY(full && full->isVisible());
        QQuickItem *input = findItem(content, QStringLiteral("settings-field-input"));
        QVERIFY(input);
        QVERIFY(sceneRect(full).top() >= sceneRect(input).bottom());
        QVERIFY(full->property("actionable").toBool());
        input->setProperty("text", QStringLiteral("   "));
        QVERIFY(!full->property("actionable").toBool());
        m_spoken.clear();
        click(full);
        QTest::qWait(50);
        QVERIFY(m_spoken.isEmpty());
        input->setProperty("text", QStringLiteral("  Pull the big camp  "));
        QVERIFY(full->property("actionable").toBool());
        click(full);
        QTRY_COMPARE_WITH_TIMEOUT(m_spoken, QStringList { QStringLiteral("Pull the big camp") }, kWait);
        save(QStringLiteral("callouts_builtin_reword_preview"));
        click(findItem(content, QStringLiteral("callout-reword-dialog.cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(
            !m_view->rootObject()->findChild<QObject *>(QStringLiteral("callout-reword-dialog")), kWait);
        QCOMPARE(m_provider->effectiveOverride(QStringLiteral("stack_camp")).value_or(BuiltinOverride {}).text,
            std::optional<QString>(QStringLiteral("Stack the camp now")));
        QVERIFY(m_remote->calls.isEmpty());
    }

    void clashDialogBeforeSave()
    {
        // Ten minutes of "+" steps take the stack reminder to 20:00, within
        // 10 s of the carry prompt at 20:05.
        for (int i = 0; i < 40; ++i)
            QVERIFY(QMetaObject::invokeMethod(item(QStringLiteral("builtinCalloutsTab"))->property("controller")
                                                  .value<BuiltinCalloutsController *>(),
                "nudge", Q_ARG(QString, QStringLiteral("stack_camp")), Q_ARG(int, 15)));
        QTRY_COMPARE_WITH_TIMEOUT(findItem(rowOf(QStringLiteral("stack_camp")), QStringLiteral("callout-stepper-value"))
                         ->property("text").toString(),
            QStringLiteral("20:00"), kWait);
        click(item(QStringLiteral("callouts-save")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogItem(QStringLiteral("callout-clash-dialog")), kWait);
        QCOMPARE(dialogItem(QStringLiteral("callout-clash-dialog"), QStringLiteral("settingsDialog.body"))
                     ->property("text").toString(),
            QStringLiteral("This reminder fires within 10s of another callout. The coach speaks one at a time, so "
                           "overlapping ones are delayed."));
        save(QStringLiteral("callouts_builtin_clash_dialog"));
        click(dialogItem(QStringLiteral("callout-clash-dialog"), QStringLiteral("callout-clash-dialog.change")));
        QTRY_VERIFY_WITH_TIMEOUT(!dialogItem(QStringLiteral("callout-clash-dialog")), kWait);
        QVERIFY(m_remote->calls.isEmpty());
        QVERIFY(m_provider->hasUnsavedChanges());

        click(item(QStringLiteral("callouts-save")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogItem(QStringLiteral("callout-clash-dialog"), QStringLiteral("callout-clash-dialog.keep")), kWait);
        click(dialogItem(QStringLiteral("callout-clash-dialog"), QStringLiteral("callout-clash-dialog.keep")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_provider->hasUnsavedChanges(), kWait);
        QCOMPARE(m_remote->calls,
            (QStringList { R"(PUT stack_camp {"at_time_seconds":1200,"text":"Stack the camp now"})" }));
        QTRY_COMPARE_WITH_TIMEOUT(item(QStringLiteral("callouts-result-line"))->property("shownText").toString(),
            QStringLiteral("1 callout saved. Applies from your next match."), kWait);
    }

    void wheelPicker()
    {
        // The stepper's time opens the wheel on the callout's time.
        click(findItem(rowOf(QStringLiteral("pull_camp")), QStringLiteral("callout-stepper-value")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogItem(QStringLiteral("mmss-wheel-picker")), kWait);
        QCOMPARE(dialogItem(QStringLiteral("mmss-wheel-picker"), QStringLiteral("mmss-wheel-minutes"))
                     ->property("currentIndex").toInt(),
            15);
        save(QStringLiteral("callouts_builtin_wheel_picker"));
        click(dialogItem(QStringLiteral("mmss-wheel-picker"), QStringLiteral("mmss-wheel-picker.set")));
        QTRY_VERIFY_WITH_TIMEOUT(!dialogItem(QStringLiteral("mmss-wheel-picker")), kWait);
        QVERIFY(!m_provider->hasUnsavedChanges());

        // A field that reads as no time opens the wheel at 0:00; "Cancel"
        // leaves its text, "Set" writes m:ss.
        QQuickItem *field = item(QStringLiteral("sheet-mmss-field"));
        click(findItem(field, QStringLiteral("mmss-picker-field-pick")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogItem(QStringLiteral("mmss-wheel-picker")), kWait);
        QCOMPARE(dialogItem(QStringLiteral("mmss-wheel-picker"), QStringLiteral("mmss-wheel-minutes"))
                     ->property("currentIndex").toInt(),
            0);
        click(dialogItem(QStringLiteral("mmss-wheel-picker"), QStringLiteral("mmss-wheel-picker.cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!dialogItem(QStringLiteral("mmss-wheel-picker")), kWait);
        QCOMPARE(field->property("text").toString(), QStringLiteral("abc"));
        field->setProperty("text", QStringLiteral("14:30"));
        click(findItem(field, QStringLiteral("mmss-picker-field-pick")));
        QTRY_VERIFY_WITH_TIMEOUT(dialogItem(QStringLiteral("mmss-wheel-picker")), kWait);
        click(dialogItem(QStringLiteral("mmss-wheel-picker"), QStringLiteral("mmss-wheel-picker.set")));
        QTRY_COMPARE_WITH_TIMEOUT(field->property("text").toString(), QStringLiteral("10:30"), kWait);
    }

    void cleanupTestCase()
    {
        m_view.reset();
        BuiltinCalloutsCollaborators::install({});
        CalloutPreviewController::installCollaborators({});
    }
};

QTEST_MAIN(TestBuiltinCalloutsUi)
#include "tst_builtin_callouts_ui.moc"
