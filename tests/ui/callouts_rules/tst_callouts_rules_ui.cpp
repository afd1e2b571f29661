// The timed prompts and conditional rules tabs in a real (virtual X)
// window over a scripted backend: the rows as sentences with markup drawn
// as literal text, a switched-off row's muted edge, the rule editor opened
// from "Add rule" and its subject picker, the prompt editor's refusal of a
// digit, the voice preview of the rows and both editors over a stand-in
// coach; the editor page's three tabs at desktop sizes with every timing
// line drawn whole, and every tab's failed-load view; screenshots of each.
#include "callout_icon_probe.h"
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/coach_callouts/conditional/callouts_tab_controller.h"
#include "presentation/screens/coach_callouts/builtin/builtin_callouts_controller.h"
#include "presentation/screens/coach_callouts/screen/callout_preview_controller.h"
#include "presentation/screens/coach_callouts/screen/coach_callouts_screen_controller.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "support/scripted_callouts_remote.h"
#include "sheet_probe.h"
#include "support/frame_probe.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The macro names the plugin's symbol in this executable, so a statically linked UI module is kept
// by the linker and registered before any QML is loaded.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;
using namespace sheet_probe;
using namespace callout_icon_probe;

// One scripted backend and one provider are built in initTestCase and shared by the tests, while
// each test opens its own window through show() and drops it again. The lists of warnings, spoken
// texts and notices are not cleared between tests, so a comparison with a whole list also depends
// on what ran before it.
class TestCalloutsRulesUi : public QObject
{
    Q_OBJECT

    std::shared_ptr<ScriptedCalloutsRemote> m_remote = std::make_shared<ScriptedCalloutsRemote>();
    // The installed collaborators hold this as a raw pointer, so it has to live as long as they
    // may be used. A test that puts another provider in its place must put this one back.
    std::unique_ptr<CoachCalloutsProvider> m_provider;
    // Declared after the provider, so a window left open by a test that failed early is destroyed
    // before the provider its page works on.
    std::unique_ptr<QQuickView> m_view;
    // Filled from the engine of every window that show() opens. An empty list at the end of a test
    // therefore also vouches for the windows opened before it.
    QStringList m_warnings;
    // The coach's control API as the preview buttons reach it: what it was
    // asked to speak, and whether it takes the text.
    QStringList m_spoken;
    // The notices the preview controller asked to have shown, in order.
    QStringList m_notices;
    bool m_coachTakes = true;

    // Searches the current window from its content item, so it needs an open view. Tests poll the
    // result for null while rows or dialogs are still being created.
    QQuickItem *item(const QString &name) const { return findItem(m_view->contentItem(), name); }
    // Dialogs open in the window's overlay, which is under its content item.
    QQuickItem *overlayItem(const QString &name) const { return item(name); }

    // QQuickItem::isVisible() is false when a parent is hidden, and a missing item counts as not
    // shown, so the same check covers a dialog that is hidden and one that is destroyed. It does
    // not tell whether the item is scrolled into view.
    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found && found->isVisible();
    }

    void show(const QString &sheet = QStringLiteral(QUORVALIS_CALLOUTS_RULES_QML), QSize size = { 1440, 900 })
    {
        m_view = std::make_unique<QQuickView>();
        configureQmlEngine(*m_view->engine());
        // Connected before setSource(), because loading the sheet can already raise warnings and
        // those must be gathered too.
        connect(m_view->engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
            for (const QQmlError &w : warnings)
                m_warnings << w.toString();
        });
        // The root item follows the window, so the size given to show() is the size the page is
        // laid out at.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(size);
        m_view->setSource(QUrl::fromLocalFile(sheet));
        // The error list can be empty when the status is not Ready, so first() is called only
        // after asking.
        QVERIFY2(m_view->status() == QQuickView::Ready,
            qPrintable(m_view->errors().isEmpty() ? QString() : m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // Each row's timing line is drawn whole: inside its row and the window,
    // and never as one line wider than its own box (which the box wraps, so
    // the line is cut at its right edge).
    void timingLinesDrawnWhole(const QString &prefix, int rows)
    {
        // The checks compare geometry, so the rows must have been laid out in a drawn frame first.
        settle();
        for (int i = 0; i < rows; ++i) {
            QQuickItem *row = item(prefix + QStringLiteral("-row-%1").arg(i));
            QQuickItem *timing = item(prefix + QStringLiteral("-timing-%1").arg(i));
            QVERIFY(row && timing);
            const QRectF line = sceneRect(timing);
            QVERIFY2(sceneRect(row).contains(line), qPrintable(prefix + QString::number(i)));
            QVERIFY(line.right() <= m_view->width());
            // The text item inside the timing box. Its implicit width is what the line needs
            // unbroken and its width is what it was given, with half a pixel allowed for rounding:
            // 300.4 in 300 passes, 301 in 300 fails.
            QQuickItem *drawn = findItem(timing, QStringLiteral("styledText.tabular"));
            QVERIFY(drawn);
            if (drawn->isVisible())
                QVERIFY2(drawn->implicitWidth() <= drawn->width() + 0.5,
                    qPrintable(QStringLiteral("%1%2: %3 in %4").arg(prefix).arg(i).arg(drawn->implicitWidth()).arg(drawn->width())));
        }
    }

    // The editor page over `provider`, its guard never asked here.
    static void installScreen(CoachCalloutsProvider *provider)
    {
        // The provider comes in as a parameter because the failed-load test installs one of its
        // own. Only the pointer is kept here, so the caller must keep the provider alive until
        // another is installed.
        CoachCalloutsScreenController::Collaborators c;
        c.provider = provider;
        c.logScreenView = [](const QString &) {};
        CoachCalloutsScreenController::installCollaborators(std::move(c));
    }

    void save(const QString &name)
    {
        // Gives pending changes time to be drawn before the window is grabbed. The folder is made
        // in initTestCase, and saving under a name used before replaces that picture.
        QTest::qWait(150);
        QVERIFY(m_view->grabWindow().save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/%1.png").arg(name)));
    }

    // Positioners lay out when a frame is drawn: a control moved by a change
    // (a tag or a button that appeared) is where it shows only after one.
    void settle()
    {
        // An idle window draws no frame by itself, so the probe is handed an update() to ask for
        // one. A negative time means no frame came and fails the test.
        QVERIFY(FrameProbe(m_view.get(), 5000).timeToFrame([this] { m_view->update(); }) >= 0);
    }

    // Scrolls the flickable holding `target` until it is in view.
    void scrollIntoView(QQuickItem *target)
    {
        QVERIFY(target);
        // Climbs to the nearest enclosing flickable. It is recognised by class name because
        // QQuickFlickable has no public C++ header.
        QQuickItem *flick = target->parentItem();
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        QVERIFY(flick);
        QQuickItem *content = flick->property("contentItem").value<QQuickItem *>();
        // Measured in the content item's coordinates, which do not change with scrolling. With a
        // bottom edge at 900 in a flickable 600 high, contentY becomes 308 and the target ends 8
        // px above the lower edge. A bottom edge at 200 would give -392, so it is held at 0.
        const qreal bottom = target->mapRectToItem(content, QRectF(0, 0, target->width(), target->height())).bottom();
        flick->setProperty("contentY", qMax(0.0, bottom - flick->height() + 8));
        settle();
    }

    // Sends a real mouse click to the window at the target's centre, so whatever lies on top there
    // receives it, as for a user. It does not scroll: a target below the fold needs
    // scrollIntoView() first.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        settle();
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, sceneRect(target).center().toPoint());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before the first window, as the timing lines are measured in the width of
        // the drawn text.
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        MotionEnvironment::instance().setForeground(false);

        CatalogFact gold;
        gold.key = QStringLiteral("player.gold");
        gold.label = QStringLiteral("Gold");
        gold.group = QStringLiteral("player");
        CatalogFact alive;
        alive.key = QStringLiteral("hero.alive");
        alive.type = QStringLiteral("bool");
        alive.group = QStringLiteral("hero");
        m_remote->state.factCatalog.facts = { gold, alive };
        // The label carries markup on purpose: the rule sentence must contain it letter for
        // letter. The key "manta" is what ties this entry to the "item.manta." fact in the rule
        // below.
        m_remote->state.factCatalog.items = { { QStringLiteral("manta"), QStringLiteral("<img src=x>Manta"), true } };
        // Row 0. In its sentence 2500 stays a plain number, while the 180 of the item condition is
        // a time and reads "3:00".
        ConditionalPrompt rule;
        rule.id = QStringLiteral("r1");
        rule.text = QStringLiteral("<b>spend</b> it");
        rule.trigger.all = { { QStringLiteral("player.gold"), QStringLiteral("gte"), qint64 { 2500 } },
            { QStringLiteral("item.manta.seconds_since_last_use"), QStringLiteral("gte"), qint64 { 180 } } };
        rule.trigger.durationSeconds = 15;
        // Row 1, a copy of the first rule, so it keeps the 15 second hold. Its only condition,
        // hero.alive equal to false, must read "my hero is dead".
        ConditionalPrompt off = rule;
        off.id = QStringLiteral("r2");
        off.text = QStringLiteral("buy back");
        off.enabled = false;
        off.trigger.all = { { QStringLiteral("hero.alive"), QStringLiteral("eq"), false } };
        // Every part of the timing line, and more conditions than fit on
        // one line.
        ConditionalPrompt full = rule;
        full.id = QStringLiteral("r3");
        full.text = QStringLiteral("use your manta");
        full.trigger.all.append({ QStringLiteral("hero.alive"), QStringLiteral("eq"), true });
        // With the hold of 15 taken over from the first rule, these give the line compared in
        // screenAtDesktopSizes: 15 is "0:15", 300 is "5:00", 600 is "10:00" and 3 is "max 3×".
        full.trigger.rearmSeconds = 300;
        full.trigger.fromSeconds = 600;
        full.trigger.maxFiresPerMatch = 3;
        full.roles = { QStringLiteral("soft_support"), QStringLiteral("hard_support") };
        m_remote->state.conditionalPrompts = { rule, off, full };
        CustomPrompt prompt;
        prompt.id = QStringLiteral("p1");
        prompt.text = QStringLiteral("check the map");
        // Seconds of match time: 720 reads "12:00", the interval of 300 "5:00" and the end of 2400
        // "40:00" in the prompt's row.
        prompt.trigger.atTimeSeconds = 720;
        prompt.trigger.repeatIntervalSeconds = 300;
        prompt.trigger.repeatUntilSeconds = 2400;
        m_remote->state.customPrompts = { prompt };

        m_provider = std::make_unique<CoachCalloutsProvider>(m_remote);
        m_provider->updateAuth(QStringLiteral("token"));
        CalloutsTabController::installCollaborators({ m_provider.get(), nullptr });
        BuiltinCalloutsCollaborators builtin;
        builtin.provider = m_provider.get();
        builtin.useAppDialogs();
        BuiltinCalloutsCollaborators::install(std::move(builtin));
        installScreen(m_provider.get());
        // The first function stands in for the coach and the second for the notice display. The
        // coach takes its text by value because a coroutine copies such a parameter into its
        // frame, where a reference could outlive its string.
        CalloutPreviewController::installCollaborators(
            { [this](QString text) -> QCoro::Task<bool> {
                 m_spoken << text;
                 co_return m_coachTakes;
             },
                [this](const QString &text) { m_notices << text; } });
    }

    void rowsAndEditors()
    {
        show();
        // Rows appear once the provider's load has reached the page, so the first one needed is
        // waited for rather than expected at once.
        QTRY_VERIFY(item(QStringLiteral("conditional-rule-row-1")));
        // findText() returns the text format, so this one comparison proves both that the quoted
        // message is there with its tags and that it is drawn as plain text.
        QCOMPARE(findText(item(QStringLiteral("conditional-rule-row-0")), QString::fromUtf8("\u201c<b>spend</b> it\u201d")),
            int(Qt::PlainText));
        QVERIFY(findText(item(QStringLiteral("conditional-rule-row-0")),
                    QString::fromUtf8("If my unspent gold reaches 2500 and my <img src=x>Manta has been unused for 3:00 \u00b7 All roles"))
            >= 0);
        QVERIFY(findText(item(QStringLiteral("conditional-rule-row-1")), QString::fromUtf8("If my hero is dead \u00b7 All roles")) >= 0);
        auto *offEdge = findItem(item(QStringLiteral("conditional-rule-row-1")), QStringLiteral("callout-row-edge-bar"));
        QVERIFY(offEdge);
        QCOMPARE(offEdge->property("color").value<QColor>(), QColor::fromRgba(0xFF7088A8));
        QVERIFY(findText(item(QStringLiteral("custom-prompt-row-0")),
                    QString::fromUtf8("12:00 \u00b7 every 5:00 until 40:00 \u00b7 All roles")) >= 0);
        save(QStringLiteral("callouts_rules_tabs"));
        // At 660 px the rule's conditions and timing wrap.
        timingLinesDrawnWhole(QStringLiteral("conditional-rule"), 3);
        timingLinesDrawnWhole(QStringLiteral("custom-prompt"), 1);
        // A QVERIFY that fails inside a helper returns only from the helper, so the test has to
        // ask before it goes on.
        if (QTest::currentTestFailed())
            return;

        click(item(QStringLiteral("conditional-rules-add")));
        QTRY_VERIFY(shown(QStringLiteral("conditional-rule-save")));
        click(overlayItem(QStringLiteral("condition-subject-0")));
        QTRY_VERIFY(shown(QStringLiteral("subject-picker-search")));
        save(QStringLiteral("callouts_rules_subject_picker"));
        click(overlayItem(QStringLiteral("subject-picker-cancel")));
        // The picker opened over the editor, so it must be gone before the next click is meant for
        // the editor.
        QTRY_VERIFY(!shown(QStringLiteral("subject-picker-search")));
        click(overlayItem(QStringLiteral("advanced-timing-header")));
        save(QStringLiteral("callouts_rules_rule_editor"));
        click(overlayItem(QStringLiteral("conditional-rule-save")));
        // A new rule saved at once stays open with the message error.
        QTRY_VERIFY(shown(QStringLiteral("conditional-rule-form-error")) || shown(QStringLiteral("conditional-rule-message")));
        QVERIFY(shown(QStringLiteral("conditional-rule-save")));
        click(overlayItem(QStringLiteral("conditional-rule-cancel")));
        QTRY_VERIFY(!shown(QStringLiteral("conditional-rule-save")));
        // The rows were loaded through this same remote, so loads are not among its recorded
        // calls. An empty list means that neither the refused save nor the cancel sent a change.
        QVERIFY(m_remote->calls.isEmpty());
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
        m_view.reset();
    }

    void editorMarksAreIcons()
    {
        // Two conditions (one a duration) and a hold, so the editor opens
        // with every mark: arrows, the clock, removal, the stepper and hints.
        show();
        QTRY_VERIFY(item(QStringLiteral("conditional-rule-row-0")));
        click(item(QStringLiteral("conditional-rule-edit-0")));
        QTRY_VERIFY(shown(QStringLiteral("times-per-match-plus")));
        settle();
        save(QStringLiteral("callouts_rules_rule_editor_marks"));
        // The icon checks look at pixels, so each picture serves only until something moves. It is
        // taken again after every scroll and after the picker opens.
        QImage shot = m_view->grabWindow();
        verifyIconDrawn(shot, overlayItem(QStringLiteral("condition-subject-0")), QStringLiteral("arrow_drop_down"), 16);
        verifyIconDrawn(shot, overlayItem(QStringLiteral("condition-phrase-0")), QStringLiteral("arrow_drop_down"), 16);
        verifyIconDrawn(shot, overlayItem(QStringLiteral("condition-duration-1")), QStringLiteral("access_time"), 16);
        verifyIconDrawn(shot, overlayItem(QStringLiteral("condition-remove-1")), QStringLiteral("close"), 16);
        verifyIconDrawn(shot, findItem(overlayItem(QStringLiteral("callout-role-selector")), QStringLiteral("info-hint")),
            QStringLiteral("info_outline"), 14);
        // The timing block is below the fold.
        scrollIntoView(overlayItem(QStringLiteral("times-per-match-plus")));
        shot = m_view->grabWindow();
        verifyIconDrawn(shot, overlayItem(QStringLiteral("advanced-timing-header")), QStringLiteral("arrow_drop_down"), 16);
        // The times-per-match stepper draws its marks in its own colour.
        verifyIconDrawn(shot, overlayItem(QStringLiteral("times-per-match-minus")), QStringLiteral("remove"), 16);
        verifyIconDrawn(shot, overlayItem(QStringLiteral("times-per-match-plus")), QStringLiteral("add"), 16);
        save(QStringLiteral("callouts_rules_rule_editor_timing"));
        if (QTest::currentTestFailed())
            return;

        // The picker's search field leads with the magnifier; its groups
        // start closed, their arrows turned a quarter.
        scrollIntoView(overlayItem(QStringLiteral("condition-subject-0")));
        click(overlayItem(QStringLiteral("condition-subject-0")));
        QTRY_VERIFY(shown(QStringLiteral("subject-picker-search")));
        settle();
        shot = m_view->grabWindow();
        QQuickItem *search = overlayItem(QStringLiteral("subject-picker-search"));
        verifyIconDrawn(shot, search, QStringLiteral("search"), 18);
        QVERIFY(sceneRect(findItem(search, QStringLiteral("callout-icon"))).right()
            < sceneRect(findItem(search, QStringLiteral("settings-field-input"))).left());
        QQuickItem *items = overlayItem(QStringLiteral("grp_Items_false"));
        QVERIFY(items);
        // Turned by -90 degrees, the downward arrow points right.
        QCOMPARE(findItem(items, QStringLiteral("callout-icon"))->rotation(), -90.0);
        verifyIconDrawn(shot, items, QStringLiteral("arrow_drop_down"), 16);
        // Both dialogs gone, not only closing, before the window goes.
        click(overlayItem(QStringLiteral("subject-picker-cancel")));
        // Looks for the dialog object itself, since shown() would already be satisfied by a dialog
        // that is only hidden.
        QTRY_VERIFY(!m_view->rootObject()->findChild<QObject *>(QStringLiteral("subject-picker-dialog")));
        click(overlayItem(QStringLiteral("conditional-rule-cancel")));
        QTRY_VERIFY(!m_view->rootObject()->findChild<QObject *>(QStringLiteral("conditional-rule-dialog")));
        QVERIFY(m_remote->calls.isEmpty());
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
        m_view.reset();
    }

    void previews()
    {
        show();
        QTRY_VERIFY(item(QStringLiteral("conditional-rule-row-1")));
        // The rows speak their own text, the switched-off rule's too.
        QQuickItem *promptPreview = findItem(item(QStringLiteral("custom-prompt-preview-0")),
            QStringLiteral("callout-preview-button.compact"));
        QVERIFY(promptPreview && promptPreview->isVisible());
        click(promptPreview);
        // Compared with the whole list: no other test presses a preview button, so it starts empty
        // here.
        QTRY_COMPARE(m_spoken, QStringList { QStringLiteral("check the map") });
        click(findItem(item(QStringLiteral("conditional-rule-preview-1")), QStringLiteral("callout-preview-button.compact")));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QTRY_COMPARE(m_spoken, (QStringList { QStringLiteral("check the map"), QStringLiteral("buy back") }));

        // The rule editor's preview follows the message: blank disables it,
        // typed text goes trimmed, and a coach that does not take it brings
        // the notice.
        click(item(QStringLiteral("conditional-rules-add")));
        QTRY_VERIFY(shown(QStringLiteral("conditional-rule-save")));
        QQuickItem *rulePreview
            = findItem(item(QStringLiteral("conditional-rule-preview")), QStringLiteral("callout-preview-button.full"));
        QVERIFY(rulePreview && rulePreview->isVisible());
        QVERIFY(!rulePreview->property("actionable").toBool());
        QQuickItem *message
            = findItem(item(QStringLiteral("conditional-rule-message")), QStringLiteral("settings-field-input"));
        QVERIFY(message);
        QVERIFY(sceneRect(rulePreview).top() >= sceneRect(message).bottom());
        message->setProperty("text", QStringLiteral("    "));
        QVERIFY(!rulePreview->property("actionable").toBool());
        message->setProperty("text", QStringLiteral("  use your manta  "));
        QTRY_VERIFY(rulePreview->property("actionable").toBool());
        m_coachTakes = false;
        click(rulePreview);
        // The list holds exactly one notice, so the two row previews the coach accepted brought
        // none.
        QTRY_COMPARE(m_notices, QStringList { CalloutPreviewController::kCoachNeededText });
        QCOMPARE(m_spoken.last(), QStringLiteral("use your manta"));
        // After a refusal the button must become usable again, not stay locked on the failed
        // request.
        QTRY_VERIFY(rulePreview->property("actionable").toBool());
        m_coachTakes = true;
        click(overlayItem(QStringLiteral("conditional-rule-cancel")));
        QTRY_VERIFY(!shown(QStringLiteral("conditional-rule-save")));

        // The prompt editor's, under its message field.
        click(item(QStringLiteral("custom-prompts-add")));
        QTRY_VERIFY(shown(QStringLiteral("custom-prompt-save")));
        QQuickItem *promptFull
            = findItem(item(QStringLiteral("custom-prompt-preview")), QStringLiteral("callout-preview-button.full"));
        QVERIFY(promptFull && promptFull->isVisible());
        QVERIFY(!promptFull->property("actionable").toBool());
        findItem(item(QStringLiteral("custom-prompt-message")), QStringLiteral("settings-field-input"))
            ->setProperty("text", QStringLiteral(" stack the triangle "));
        QTRY_VERIFY(promptFull->property("actionable").toBool());
        click(promptFull);
        QTRY_COMPARE(m_spoken.last(), QStringLiteral("stack the triangle"));
        // Two rows and two editors, one text for each click, the refused one included.
        QCOMPARE(m_spoken.size(), 4);
        click(overlayItem(QStringLiteral("custom-prompt-cancel")));
        QTRY_VERIFY(!shown(QStringLiteral("custom-prompt-save")));
        QVERIFY(m_remote->calls.isEmpty());
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
        m_view.reset();
    }

    void screenAtDesktopSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addRow("1280x800") << QSize(1280, 800);
        QTest::addRow("1440x900") << QSize(1440, 900);
    }

    void screenAtDesktopSizes()
    {
        QFETCH(QSize, size);
        // Ends each picture's name, as in "callouts_screen_rules_1280x800", so the two sizes do
        // not overwrite each other.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        show(QStringLiteral(QUORVALIS_CALLOUTS_SCREEN_QML), size);
        auto *page = item(QStringLiteral("coachCalloutsScreen"))->property("controller").value<CoachCalloutsScreenController *>();
        QVERIFY(page);
        // The scripted state is given no built-in callouts, so the first tab settles on its empty
        // view.
        QTRY_VERIFY(shown(QStringLiteral("callouts-empty")));
        save(QStringLiteral("callouts_screen_builtin_") + tag);
        page->selectTab(1);
        QTRY_VERIFY(shown(QStringLiteral("custom-prompt-row-0")));
        save(QStringLiteral("callouts_screen_prompts_") + tag);
        page->selectTab(2);
        QTRY_VERIFY(shown(QStringLiteral("conditional-rule-row-2")));
        settle();
        save(QStringLiteral("callouts_screen_rules_") + tag);

        QCOMPARE(item(QStringLiteral("conditional-rule-timing-2"))->property("text").toString(),
            QString::fromUtf8("holds 0:15 \u00b7 rearm 5:00 \u00b7 not before 10:00 \u00b7 max 3\u00d7 a match"));
        timingLinesDrawnWhole(QStringLiteral("conditional-rule"), 3);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(QLatin1Char('\n'))));
        m_view.reset();
    }

    void everyTabAfterAFailedFirstLoad()
    {
        // A separate remote and provider, because the shared provider may already have loaded.
        // Copying the state lets the retry at the end show the same rules.
        auto remote = std::make_shared<ScriptedCalloutsRemote>();
        remote->state = m_remote->state;
        remote->loadFailure = QStringLiteral("backend down");
        CoachCalloutsProvider provider(remote);
        provider.updateAuth(QStringLiteral("token"));
        CalloutsTabController::installCollaborators({ &provider, nullptr });
        BuiltinCalloutsCollaborators builtin;
        builtin.provider = &provider;
        BuiltinCalloutsCollaborators::install(std::move(builtin));
        installScreen(&provider);
        // Declared after the local provider, so it runs before that provider is destroyed, also
        // when a check returns early. The window goes first, while the collaborators its page uses
        // are still valid, and then the shared provider is installed again.
        const auto restore = qScopeGuard([this] {
            m_view.reset();
            CalloutsTabController::installCollaborators({ m_provider.get(), nullptr });
            BuiltinCalloutsCollaborators builtin;
            builtin.provider = m_provider.get();
            BuiltinCalloutsCollaborators::install(std::move(builtin));
            installScreen(m_provider.get());
        });

        show(QStringLiteral(QUORVALIS_CALLOUTS_SCREEN_QML), { 1280, 800 });
        auto *page = item(QStringLiteral("coachCalloutsScreen"))->property("controller").value<CoachCalloutsScreenController *>();
        QVERIFY(page);
        const QStringList views { QStringLiteral("callouts-load-failed"), QStringLiteral("custom-prompts-load-failed"),
            QStringLiteral("conditional-rules-load-failed") };
        for (int tab = 0; tab < 3; ++tab) {
            page->selectTab(tab);
            QTRY_VERIFY(shown(views[tab]));
            QQuickItem *view = item(views[tab]);
            QCOMPARE(findItem(view, QStringLiteral("callout-load-failed.title"))->property("text").toString(),
                QStringLiteral("Callouts did not load"));
            QCOMPARE(findItem(view, QStringLiteral("callout-load-failed.error"))->property("text").toString(),
                QStringLiteral("backend down"));
            QVERIFY(findItem(view, QStringLiteral("callout-load-failed.retry"))->property("actionable").toBool());
        }
        save(QStringLiteral("callouts_screen_load_failed"));
        // "Retry" on the last tab loads, and the rules show.
        remote->loadFailure.reset();
        click(findItem(item(views[2]), QStringLiteral("callout-load-failed.retry")));
        QTRY_VERIFY(shown(QStringLiteral("conditional-rule-row-0")));
        QVERIFY(!shown(views[2]));
    }

    void cleanupTestCase()
    {
        // The installed preview functions capture this test object, and the others point to its
        // provider. They are emptied here, before the object is destroyed.
        CalloutPreviewController::installCollaborators({});
        BuiltinCalloutsCollaborators::install({});
        CoachCalloutsScreenController::installCollaborators({});
    }

private:
    // The text format of the first text item under `root` showing `text`,
    // or -1 when none shows it.
    static int findText(QQuickItem *root, const QString &text)
    {
        // A row that was not found gives the same -1 as a missing text, so callers can pass the
        // result of item() unchecked.
        if (!root)
            return -1;
        // The whole text must match. Asking for a textFormat passes over items that have a text
        // property but are not text items, and the search goes on among their children.
        if (root->property("text").toString() == text && root->property("textFormat").isValid())
            return root->property("textFormat").toInt();
        for (QQuickItem *child : root->childItems()) {
            const int found = findText(child, text);
            // Qt::PlainText is 0, so a hit is anything from 0 up and only -1 means not found.
            if (found >= 0)
                return found;
        }
        return -1;
    }
};

QTEST_MAIN(TestCalloutsRulesUi)
#include "tst_callouts_rules_ui.moc"
