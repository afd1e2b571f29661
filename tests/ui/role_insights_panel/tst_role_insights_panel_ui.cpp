// The role insights panel on a real (virtual X) display at the two design
// window sizes and the Small, Normal and Largest zooms: a locked role's
// view with its padlock and meter, the coaching list in three, two and one
// columns, the role card's states with the tracker's ticks, footers and
// benchmark link, the taps that unpin (outside, and inside where no control
// takes them), and the panel fed values no profile holds without a crash or
// a binding loop. Screenshots go to build/screenshots.
#include "data/models/mini_goals/mini_goals_models.h"
#include "presentation/screens/performance/role_insights/panel/role_insights_panel_controller.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_scorecard/scorecard_sheet.h"

#include <QAccessible>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>
#include <memory>

// Drives the role insights QML through a real QQuickView and checks what it shows by item
// properties, by taps and by the pixels of a screenshot. The helpers at the top build made-up
// player data. Each test hands such data to load(), which opens one scene of a QML sheet in
// m_view, then finds items by object name. shoot() stores the window in m_image, which the pixel
// checks read, so it has to run before them and after the last change they should see. cleanup()
// drops the window between tests. The import here links in the UI plugin when it is built
// statically.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// The alpha byte comes first, as fromRgba() reads 0xAARRGGBB. These are matched against screenshot
// pixels with a tolerance, since antialiased edges blend with the background; a change to the
// drawn colours has to be repeated here.
const QColor kLock = QColor::fromRgba(0xFF7088A8);
const QColor kMuted = QColor::fromRgba(0xFF8FA6C4);
const QColor kRadiant = QColor::fromRgba(0xFF44D37A);
const QColor kDire = QColor::fromRgba(0xFFFF4D4D);

// Starts from the empty stat so that category and labels come from the real lookups, then sets
// just what makes it count as having data. The sample size and the verdict are fixed, so stats
// differ only by key and score.
RiStat statOf(const QString &key, double score)
{
    RiStat s = RiStat::noData(riStatCategory(key), key, riStatLabel(key), riStatShortLabel(key));
    s.hasData = true;
    s.score = score;
    s.n = 12;
    s.verdict = RiVerdict::strength;
    return s;
}

// Builds a sheet whose game count is independent of its stats, which lets a test lock a role
// without emptying its sheet. The first six stats use real keys and later ones are called stat_6,
// stat_7 and so on. Scores cycle from 5 to 9: six stats get 5, 6, 7, 8, 9, 5. Both stat lists
// point at the same vector.
RiRoleSheet sheetOf(qint64 games, int stats)
{
    static const QStringList keys { "net_worth", "last_hits", "kills", "deaths", "assists", "hero_damage" };
    RiRoleSheet sheet;
    sheet.gamesInWindow = games;
    auto all = std::make_shared<RiStatVector>();
    for (int i = 0; i < stats; ++i)
        all->push_back(statOf(i < keys.size() ? keys[i] : QStringLiteral("stat_%1").arg(i), 5 + i % 5));
    sheet.allStats = all;
    sheet.perfStats = all;
    return sheet;
}

// The category may be empty, which the coaching test uses to check that a row then hides its
// category.
RiCoachingBullet bullet(const QString &headline, std::optional<RiCategory> category)
{
    return { headline, QStringLiteral("Your games show it more often than not."), category };
}

// Carry 45 games with a sheet and five coaching points; mid 40 in the
// distribution but its sheet holds 4; soft support 12; hard support none.
std::shared_ptr<RoleInsightsData> sampleData()
{
    // Several expectations rest on these numbers, so change them together. The role counts add up
    // to the 100 matches analyzed. Carry wins 55% of 45 games, 24.75, which the card shows as 25W.
    // Carry has two heroes, leaving the third hero slot blank, and mid has neither win rate nor
    // heroes. Offlane and hard support get no sheet at all.
    auto data = std::make_shared<RoleInsightsData>();
    data->playerName = QStringLiteral("Nyx Main");
    data->rankName = QStringLiteral("Legend");
    data->gamesByRole = { { RiRole::carry, 45 }, { RiRole::mid, 40 }, { RiRole::offlane, 3 },
        { RiRole::softSupport, 12 }, { RiRole::hardSupport, 0 } };
    data->sheets[RiRole::carry] = sheetOf(45, 6);
    data->sheets[RiRole::mid] = sheetOf(4, 6);
    data->sheets[RiRole::softSupport] = sheetOf(12, 5);
    data->summaries[RiRole::carry] = RiRoleSummary { 45, 55.0, { { 1, 20, 60.0 }, { 2, 15, 40.0 } } };
    data->summaries[RiRole::mid] = RiRoleSummary { 40, std::nullopt, {} };
    data->summaries[RiRole::softSupport] = RiRoleSummary { 12, 50.0, { { 5, 12, 50.0 } } };
    data->totalMatchesAnalyzed = 100;
    RiRoleCoaching coaching;
    coaching.strengths = { bullet("You farm well", RiCategory::economy), bullet("You fight early", std::nullopt) };
    coaching.areasToImprove
        = { bullet("You die alone", RiCategory::survival), bullet("Towers fall late", RiCategory::objectiveImpact) };
    coaching.inconsistent = { bullet("Your lanes swing", RiCategory::economy) };
    data->coaching[RiRole::carry] = coaching;
    return data;
}

// Gives every size and zoom pair its own screenshot name, such as 1440x900_small, so that the rows
// of a data-driven test don't overwrite each other's pictures.
QString tag(QSize window, double zoom)
{
    return QStringLiteral("%1x%2_%3")
        .arg(window.width())
        .arg(window.height())
        .arg(zoom < 1      ? "small"
                : zoom > 1 ? "largest"
                           : "normal");
}

// Fills six rows, two windows by three zooms, with names such as "1280x800 largest". The column
// names and types must match the QFETCH calls in the tests that use them.
void addSizesAndZooms()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("zoom");
    for (const QSize size : { QSize(1440, 900), QSize(1280, 800) })
        for (const auto &[zoom, label] :
            { std::pair(0.9, "small"), std::pair(1.0, "normal"), std::pair(1.5, "largest") })
            QTest::addRow("%dx%d %s", size.width(), size.height(), label) << size << zoom;
}

} // namespace

class TestRoleInsightsPanelUi : public QObject
{
    Q_OBJECT

private:
    // Null until load() succeeds and again after cleanup(). root(), item(), click() and shoot()
    // use it unchecked, so a test must stop when load() returns false; hence the QVERIFY around
    // every call.
    std::unique_ptr<QQuickView> m_view;
    // The last screenshot, which is not refreshed when the window changes. onScreen() and
    // pixelsIn() compare it with where items are now, so take a new one after anything moves.
    QImage m_image;

    QQuickItem *root() const { return m_view->rootObject(); }

    // Never returns null: a missing name ends the whole test program through qFatal, and callers
    // can use the result directly. To check that an item is absent, call sheet_probe::findItem
    // instead. Passing a parent narrows the search, which is needed where the same name occurs in
    // several lists or cards.
    QQuickItem *item(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : root(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    // An item without a text property yields an empty string here rather than a failure, so
    // compare the result with words that are expected.
    QString text(const QString &name, QQuickItem *in = nullptr) const
    {
        return item(name, in)->property("text").toString();
    }

    // Reaches the controller that the panel in the scene is using, so a test can change its state
    // directly and watch the items follow. It exists only in scenes that contain the section's
    // panel.
    RoleInsightsPanelController *controller() const
    {
        return qobject_cast<RoleInsightsPanelController *>(
            item(QStringLiteral("roleInsightsSection.panel"))->property("controller").value<QObject *>());
    }

    // Takes the properties by value so it can add the scene name and the zoom to the caller's map;
    // those two keys overwrite entries of the same name. The sheet's error text is logged here
    // because the caller's QVERIFY would only report false.
    bool load(QSize window, const QString &scene, double zoom = 1.0, QVariantMap properties = {})
    {
        properties.insert(QStringLiteral("scene"), scene);
        properties.insert(QStringLiteral("zoom"), zoom);
        QString error;
        m_view = scorecard_sheet::showFile(
            QStringLiteral(QUORVALIS_ROLE_INSIGHTS_PANEL_QML_DIR "/RoleInsightsPanelSheet.qml"), window, properties,
            &error);
        if (!m_view) {
            qWarning() << error;
            return false;
        }
        // Past the entrances.
        QTest::qWait(700);
        return true;
    }

    // The QVERIFY returns from this helper alone. A null image marks the test as failed, yet the
    // calling test runs on to its next line.
    void shoot(const QString &name)
    {
        m_image = scorecard_sheet::shoot(*m_view, name);
        QVERIFY(!m_image.isNull());
    }

    // Counts matching pixels in the stored screenshot, not in the live window. A part of the item
    // outside the picture can't contribute, so callers ask onScreen() first where the zoom may
    // push the item out.
    int pixelsIn(QQuickItem *in, const QColor &colour, int tolerance = 24) const
    {
        return sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(in), colour, tolerance);
    }

    // True only when the item lies wholly inside the screenshot; one cut by the edge counts as off
    // screen. Before the first shoot() the image is empty and the answer is false.
    bool onScreen(QQuickItem *target) const { return QRectF(m_image.rect()).contains(sheet_probe::sceneRect(target)); }

    // A negative x in the offset, the default, means the centre of the item. Otherwise the offset
    // is counted from its top left corner in scene coordinates, so (8, 8) hits the corner of a
    // card, away from its controls.
    void click(QQuickItem *target, QPointF offset = QPointF(-1, -1))
    {
        const QRectF box = sheet_probe::sceneRect(target);
        const QPointF at = offset.x() < 0 ? box.center() : box.topLeft() + offset;
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, at.toPoint());
    }

    // Builds fresh data on every call, so no test sees another's changes.
    static QVariant sampleHandle() { return QVariant::fromValue(RiDataHandle(sampleData())); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(scorecard_sheet::prepareSuite()); }

    // Qt Test runs this after each test function and each data row, failed ones included, so the
    // next load() starts with no window left open.
    void cleanup() { m_view.reset(); }

    // Mid has 40 games in the distribution but 4 in its sheet: its tab is
    // locked and its view counts 4 of 5, the meter four fifths full.
    void lockedRole_data() { addSizesAndZooms(); }
    // Covers the case where the two game counts of a role disagree: the tab shows the
    // distribution's 40 while the lock follows the sheet's 4.
    void lockedRole()
    {
        QFETCH(QSize, window);
        QFETCH(double, zoom);
        // Starts capturing before the scene loads, so that warnings given while the bindings are
        // first evaluated are checked at the end too.
        test::LogCapture log;
        QVERIFY(load(window, QStringLiteral("panel"), zoom, { { QStringLiteral("roleInsights"), sampleHandle() } }));
        QQuickItem *panel = item(QStringLiteral("roleInsightsSection.panel"));
        // The panel is 900 wide plus whatever the zoomed window leaves after a 32 margin, up to
        // 560 more. 1440 at zoom 1.0 gives 1408; at 0.9 it has 668 to spare, is capped at 560 and
        // ends at 1460. 1280 at 1.5 is only about 853 wide, so the panel stays at 900.
        QCOMPARE(panel->width(), 900.0 + std::max(0.0, std::min(560.0, window.width() / zoom - 32 - 900)));
        QVERIFY(panel->height() >= 920);

        QQuickItem *midTab = item(QStringLiteral("riRoleTab.1"));
        QCOMPARE(midTab->property("label").toString(), QStringLiteral("Mid \u00B7 40"));
        QVERIFY(midTab->property("muted").toBool());
        QVERIFY(sheet_probe::findItem(midTab, QStringLiteral("riRoleTab.lock")));
        controller()->selectRole(int(RiRole::mid));
        QTRY_VERIFY(item(QStringLiteral("roleInsightsPanel.locked"))->isVisible());
        QVERIFY(!item(QStringLiteral("roleInsightsPanel.unlocked"))->isVisible());
        // Gives the switch to the locked view time to finish, as the pixel checks below need its
        // final colours and positions.
        QTest::qWait(400);
        shoot(QStringLiteral("ri_panel_locked_") + tag(window, zoom));

        QCOMPARE(text(QStringLiteral("roleInsightsLocked.title")), QStringLiteral("Mid insights locked"));
        QCOMPARE(text(QStringLiteral("roleInsightsLocked.body")),
            QStringLiteral("4 of 5 qualifying games in your last 50 matches. Role insights unlock at 5 games, 1 more "
                           "to go."));
        QQuickItem *lock = item(QStringLiteral("roleInsightsLocked.lock"));
        if (onScreen(lock))
            QVERIFY2(pixelsIn(lock, kLock, 30) > 40, qPrintable(QString::number(pixelsIn(lock, kLock, 30))));
        // The meter's fill ends four fifths along its bar (where the page
        // shows it: at the largest zoom the small window cuts it off).
        QQuickItem *meter = item(QStringLiteral("roleInsightsLocked.meter"));
        if (onScreen(meter)) {
            const QRectF bar = sheet_probe::sceneRect(meter);
            // Scans a single row through the middle of the bar and keeps the last x that has the
            // fill's colour. For a bar 200 wide starting at 100, the fill should end near 260. If
            // no pixel matches, end stays -1, the ratio turns negative and the check fails.
            const int y = int(bar.top() + bar.height() / 2);
            int end = -1;
            for (int x = int(bar.left()); x < int(bar.right()); ++x)
                if (sheet_probe::near(m_image.pixelColor(x, y), kMuted, 30))
                    end = x;
            QVERIFY2(qAbs((end - bar.left()) / bar.width() - 0.8) < 0.03, qPrintable(QString::number(end)));
        }
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("Binding loop")), qPrintable(line));
    }

    // A tab is a button named by its label; tapping one selects its role.
    // The web's top is measured once the layout settles.
    void tabsAndMeasure()
    {
        // This scene stays at one size and zoom 1.0, so scene coordinates and the controller's
        // heights can be compared without scaling.
        QVERIFY(load(
            QSize(1440, 900), QStringLiteral("panel"), 1.0, { { QStringLiteral("roleInsights"), sampleHandle() } }));
        QStringList labels;
        // The numbers in the tab names are role values, with soft support as 3 and offlane as 2.
        // The labels are collected in this loop's order, so the expected list has to follow it.
        for (int role : { 0, 1, 3, 2, 4 })
            labels << item(QStringLiteral("riRoleTab.%1").arg(role))->property("label").toString();
        QCOMPARE(labels,
            QStringList({ "Carry \u00B7 45", "Mid \u00B7 40", "Soft Support \u00B7 12", "Offlane \u00B7 3",
                "Hard Support \u00B7 0" }));
        QQuickItem *softTab = item(QStringLiteral("riRoleTab.3"));
        QQuickItem *control = nullptr;
        // The tab's inner control has no name to look up, so it is found by its base class in Qt
        // Quick. Should several children match, the last one is used.
        for (QQuickItem *child : softTab->findChildren<QQuickItem *>())
            if (child->inherits("QQuickFocusScope"))
                control = child;
        QVERIFY(control);
        // Accessible is an attached property, and its name can only be resolved through the
        // imports of the QML context in which the control was created. That is why the context is
        // passed along.
        QCOMPARE(QQmlProperty::read(control, QStringLiteral("Accessible.name"), qmlContext(control)).toString(),
            QStringLiteral("Soft Support \u00B7 12"));
        QCOMPARE(QQmlProperty::read(control, QStringLiteral("Accessible.role"), qmlContext(control)).toInt(),
            int(QAccessible::Button));

        RoleInsightsPanelController *panel = controller();
        // The height is measured after layout, so reading it sooner could give a value that is
        // still to be replaced.
        QTRY_VERIFY(!panel->measurePending());
        const QRectF graph = sheet_probe::sceneRect(item(QStringLiteral("roleInsightsPanel.graph")));
        const QRectF page = sheet_probe::sceneRect(item(QStringLiteral("page")));
        const QRectF card = sheet_probe::sceneRect(item(QStringLiteral("roleInsightsSection.panel")));
        // The graph gets what is left of the page below its own offset within the card. With a
        // page 900 high and the graph starting 300 below the card's top, that is 600. Taking the
        // offset from the card and not from the window leaves out where the card sits. One pixel
        // of rounding is allowed.
        QVERIFY2(qAbs(panel->graphHeight() - (page.height() - (graph.top() - card.top()))) < 1,
            qPrintable(QString::number(panel->graphHeight())));

        click(softTab);
        QTRY_COMPARE(panel->role(), int(RiRole::softSupport));
        QTRY_VERIFY(softTab->property("selected").toBool());
        QVERIFY(!panel->locked());
        // Past the fill's travel across the tabs in between.
        QTest::qWait(500);
        shoot(QStringLiteral("ri_panel_soft_support"));
    }

    // Pinned: a tap on the card where no control is, or on a control
    // outside it, unpins.
    void panelTapsUnpin()
    {
        QVERIFY(load(
            QSize(1440, 900), QStringLiteral("panel"), 1.0, { { QStringLiteral("roleInsights"), sampleHandle() } }));
        RoleInsightsPanelController *panel = controller();
        QQuickItem *card = item(QStringLiteral("roleInsightsSection.panel"));
        // The pin is set through the controller, so the test doesn't depend on hitting a node of
        // the graph. Every tap below clears it, so it has to be set again before the next one.
        panel->setPin(QStringLiteral("kills"));
        click(card, QPointF(8, 8));
        QCOMPARE(panel->pinnedKey(), QString());

        panel->setPin(QStringLiteral("kills"));
        click(item(QStringLiteral("outsideButton")));
        QCOMPARE(panel->pinnedKey(), QString());
        // The button outside still receives its own tap: unpinning must not swallow the click that
        // caused it.
        QCOMPARE(root()->property("outsideTaps").toInt(), 1);

        panel->setPin(QStringLiteral("kills"));
        click(item(QStringLiteral("riModeChip.1")));
        // Waits for the mode first, since that proves the chip took the tap; only then does the
        // empty pin say something about this click.
        QTRY_COMPARE(panel->mode(), int(RiViewMode::allStats));
        QCOMPARE(panel->pinnedKey(), QString());
    }

    // The watch tells taps to unpin: outside anything, inside only where no
    // control takes them; a drag is no tap; a flickable's tap is no control's.
    void tapWatch()
    {
        // Uses a scene with bare counters in place of the panel. unpinTaps counts what the watch
        // reports, while insideTaps and outsideTaps count what the controls themselves receive.
        QVERIFY(load(QSize(1280, 800), QStringLiteral("taps")));
        auto unpins = [this] { return root()->property("unpinTaps").toInt(); };
        auto inside = [this] { return root()->property("insideTaps").toInt(); };
        QQuickItem *watched = item(QStringLiteral("watched"));

        click(watched, QPointF(200, 300));
        QCOMPARE(unpins(), 1);
        for (const char *control : { "innerMouseArea", "innerChip", "innerLink" }) {
            const int before = inside();
            click(item(QString::fromLatin1(control)));
            // The control's own counter has to move, or an unchanged unpin count could just mean
            // that the click missed. Waiting for it also gives the watch time to report before the
            // next check.
            QTRY_COMPARE(inside(), before + 1);
            QVERIFY2(unpins() == 1, control);
        }
        // A flickable handles the mouse for dragging but does nothing with a plain tap, so the tap
        // still unpins and the count goes from 1 to 2.
        click(item(QStringLiteral("innerFlickable")));
        QCOMPARE(unpins(), 2);

        const QPointF from = sheet_probe::sceneRect(watched).topLeft() + QPointF(200, 300);
        QTest::mousePress(m_view.get(), Qt::LeftButton, {}, from.toPoint());
        // Moves 40 pixels between press and release, well past Qt's usual distance for starting a
        // drag, while starting from the same empty spot whose plain click unpinned above.
        QTest::mouseMove(m_view.get(), (from + QPointF(40, 0)).toPoint());
        QTest::mouseRelease(m_view.get(), Qt::LeftButton, {}, (from + QPointF(40, 0)).toPoint());
        QCOMPARE(unpins(), 2);

        click(item(QStringLiteral("outsideArea")));
        QCOMPARE(root()->property("outsideTaps").toInt(), 1);
        QCOMPARE(unpins(), 3);
    }

    // Five points: 2, 2 and 1 rows at 900 px, 3 and 2 at 700, one column
    // at 600; the tags carry their tone's border.
    void coachingColumns_data() { addSizesAndZooms(); }
    // Feeds the list with rows and tags made by a real controller, which is not shown itself, so
    // the order and wording checked here are the ones it produces.
    void coachingColumns()
    {
        QFETCH(QSize, window);
        QFETCH(double, zoom);
        test::ManualClock clock;
        RoleInsightsPanelController source(clock, nullptr);
        source.setRoleInsights(RiDataHandle(sampleData()));
        QVERIFY(load(window, QStringLiteral("coaching"), zoom,
            { { QStringLiteral("coachingRows"), source.coachingRows() },
                { QStringLiteral("coachingTags"), source.coachingTags() } }));
        shoot(QStringLiteral("ri_coaching_") + tag(window, zoom));

        // Each entry pairs a list width with the rows expected per column. All three lists are in
        // the same scene, so each lookup below has to stay within its own list.
        const QList<std::pair<int, QList<int>>> expected { { 900, { 2, 2, 1 } }, { 700, { 3, 2 } }, { 600, { 5 } } };
        for (const auto &[width, sizes] : expected) {
            QQuickItem *list = item(QStringLiteral("coaching-%1").arg(width));
            // Columns share the width left after gaps of 24. Three columns at 900 are (900 - 48) /
            // 3 = 284 wide and start at 0, 308 and 616; two at 700 are 338 wide and start at 0 and
            // 362.
            const qreal columnWidth = (width - 24.0 * (sizes.size() - 1)) / sizes.size();
            for (int i = 0; i < sizes.size(); ++i) {
                QQuickItem *column = item(QStringLiteral("coaching.column.%1").arg(i), list);
                QCOMPARE(column->width(), columnWidth);
                QCOMPARE(column->x(), i * (columnWidth + 24));
                int rows = 0;
                // A Repeater is itself a child item of the column it fills, so it is left out of
                // the row count.
                for (QQuickItem *child : column->childItems())
                    rows += child->inherits("QQuickRepeater") ? 0 : 1;
                QCOMPARE(rows, sizes[i]);
            }
            // Looks for a column one past the last, which must not exist. This goes through
            // findItem because item() would abort on the missing name.
            QVERIFY(!sheet_probe::findItem(list, QStringLiteral("coaching.column.%1").arg(sizes.size())));
        }
        QQuickItem *list = item(QStringLiteral("coaching-900"));
        // Rows are numbered from 0 across the groups, strengths first. Row 2 is therefore the
        // first area to improve, and row 1 is the strength that was given no category.
        QCOMPARE(text(QStringLiteral("coachingRow.word"), item(QStringLiteral("coachingRow.2"), list)),
            QStringLiteral("TO IMPROVE"));
        QVERIFY(
            !item(QStringLiteral("coachingRow.category"), item(QStringLiteral("coachingRow.1"), list))->isVisible());
        QQuickItem *areas = item(QStringLiteral("count-tag-Areas to improve"), list);
        QCOMPARE(text(QStringLiteral("countTag.count"), areas), QStringLiteral("2"));
        // The tag's border and words in the dire tone.
        if (onScreen(areas))
            QVERIFY(pixelsIn(areas, kDire, 60) > 20);
    }

    // The role card: a running run with a goal needing every game left, one
    // in progress, one cleared, one missed; a finished run; the notes; a
    // role without heroes or win rate.
    void roleCardStates_data() { addSizesAndZooms(); }
    // One controller is led through the states in turn, and its output is copied into plain maps
    // before each change. The cards are then shown together in one scene, each named after its
    // state.
    void roleCardStates()
    {
        QFETCH(QSize, window);
        QFETCH(double, zoom);
        test::ManualClock clock;
        auto data = sampleData();
        RoleInsightsPanelController source(clock, nullptr);
        source.setRoleInsights(RiDataHandle(data));

        // 7 of 10 played: kills 2 hits (needs all 3 left), last hits 3,
        // denies 5 (cleared), deaths 0 (missed).
        MiniGoalRun run;
        // With the default rules a run has 10 games and a goal needs 5 hits. After 7 games kills
        // has 2 and needs every one of the 3 left, while last hits has 3 and needs 2 of them.
        // Deaths has 0 and can reach 3 at most, so it is missed before the run ends.
        run.goals = QStringList { "kills", "last_hits", "denies", "deaths" };
        for (int i = 0; i < 7; ++i) {
            MiniGoalMatch match;
            // An empty value is a game with no result for that goal. It adds no hit, but the game
            // still counts as played.
            match.hits = { { "kills", i < 2 }, { "last_hits", i < 3 ? std::optional<bool>(true) : std::nullopt },
                { "denies", i < 5 }, { "deaths", false } };
            run.matches.push_back(match);
        }
        auto document = std::make_shared<MiniGoalsDocument>();
        document->roles.emplace_back(QStringLiteral("carry"), std::vector<MiniGoalRun> { run });
        source.setMiniGoals(MiniGoalsHandle(document));
        QVariantList goals = source.goals();
        QVariantMap first = goals.first().toMap();
        // Replaces the first goal's sentence with fixed parts, so the row is sure to contain a
        // benchmark link. The part with emphasis 3 becomes the link that is looked up and clicked
        // below.
        first.insert(QStringLiteral("sentence"),
            QVariantList { QVariantMap { { "text", "Get " }, { "emphasis", 0 } },
                QVariantMap { { "text", "8 kills" }, { "emphasis", 2 } },
                QVariantMap { { "text", " as " }, { "emphasis", 0 } },
                QVariantMap { { "text", "the benchmark" }, { "emphasis", 3 } } });
        goals[0] = first;

        auto cardOf = [](const QString &name, const QVariantMap &card, int state, const QVariantList &list,
                          const QString &tagText) {
            return QVariantMap { { "name", name }, { "card", card }, { "goalsState", state }, { "goals", list },
                { "tag", tagText } };
        };
        // Taken while carry is selected and reused for the later carry cards, since the controller
        // moves on to mid further down.
        const QVariantMap carry = source.roleCard();
        QVariantList cards { cardOf("running", carry, source.goalsState(), goals, source.trackerTag()) };
        // Adds three copies of the first game, which hit everything but deaths. That makes 5
        // kills, 6 last hits, 8 denies and 0 deaths in 10 games, so 3 of 4 goals are cleared and
        // the run is finished.
        for (int i = 0; i < 3; ++i)
            run.matches.push_back(run.matches.front());
        auto complete = std::make_shared<MiniGoalsDocument>();
        complete->roles.emplace_back(QStringLiteral("carry"), std::vector<MiniGoalRun> { run });
        source.setMiniGoals(MiniGoalsHandle(complete));
        cards << cardOf("complete", carry, source.goalsState(), source.goals(), source.trackerTag());
        // The finished run is still set at this point, so this card also shows that the
        // unavailable state wins over goals already loaded.
        source.setMiniGoalsUnavailable(true);
        cards << cardOf("unavailable", carry, source.goalsState(), source.goals(), source.trackerTag());
        // The document holds goals for carry only, so mid with the unavailable mark lifted gives
        // the state without goals. Mid also supplies the card without heroes and win rate.
        source.selectRole(int(RiRole::mid));
        source.setMiniGoalsUnavailable(false);
        cards << cardOf("none", source.roleCard(), source.goalsState(), source.goals(), source.trackerTag());
        // The loading state is written by hand, with no goals and no tag, as the controller has
        // its document by now.
        cards << cardOf("loading", carry, int(RiMiniGoalsState::loading), {}, {});

        QVERIFY(load(window, QStringLiteral("cards"), zoom, { { QStringLiteral("cards"), cards } }));
        QTest::qWait(600);
        shoot(QStringLiteral("ri_role_card_") + tag(window, zoom));

        QQuickItem *running = item(QStringLiteral("card-running"));
        QCOMPARE(text(QStringLiteral("riSideHeading.tag"), item(QStringLiteral("roleCard.goals"), running)),
            QStringLiteral("7 OF 10 GAMES"));
        QCOMPARE(text(QStringLiteral("roleCard.winRate"), running), QStringLiteral("55.0%"));
        QCOMPARE(text(QStringLiteral("perfTag.label"), item(QStringLiteral("roleCard.wins"), running)),
            QStringLiteral("25W"));
        QVERIFY(item(QStringLiteral("roleCard.heroes"), running)->isVisible());
        QVERIFY(!item(QStringLiteral("roleCard.heroSlot.0"), running)->childItems().isEmpty());
        QVERIFY(!item(QStringLiteral("roleCard.heroSlot.2"), running)->childItems().first()->isVisible());

        QQuickItem *needAll = item(QStringLiteral("riGoalRow.0"), running);
        QCOMPARE(text(QStringLiteral("riGoalRow.footer"), needAll), QStringLiteral("Need all 3 remaining"));
        QCOMPARE(text(QStringLiteral("perfTag.label"), item(QStringLiteral("riGoalRow.tag"), needAll)),
            QStringLiteral("2/5"));
        QCOMPARE(text(QStringLiteral("riGoalRow.footer"), item(QStringLiteral("riGoalRow.1"), running)),
            QStringLiteral("2 more hits, 3 games left"));
        QCOMPARE(text(QStringLiteral("perfTag.label"),
                     item(QStringLiteral("riGoalRow.tag"), item(QStringLiteral("riGoalRow.2"), running))),
            QStringLiteral("CLEARED"));
        QCOMPARE(text(QStringLiteral("perfTag.label"),
                     item(QStringLiteral("riGoalRow.tag"), item(QStringLiteral("riGoalRow.3"), running))),
            QStringLiteral("MISSED"));
        // Ten ticks: the first two hits in green, the eighth not yet played.
        QQuickItem *ticks = item(QStringLiteral("riGoalRow.ticks"), needAll);
        // One child of the row is not a tick, hence the 1 taken off.
        QCOMPARE(ticks->childItems().size() - 1, 10);
        if (onScreen(ticks)) {
            QVERIFY(pixelsIn(ticks->childItems().at(0), kRadiant, 30) > 4);
            // Index 8 lies beyond the 7 games played, so no green may appear there.
            QCOMPARE(pixelsIn(ticks->childItems().at(8), kRadiant, 30), 0);
        }

        QQuickItem *link = item(QStringLiteral("riGoalRow.benchmarkLink"), needAll);
        QVERIFY(link->isVisible());
        QCOMPARE(QQmlProperty::read(link, QStringLiteral("Accessible.name"), qmlContext(link)).toString(),
            QStringLiteral("the benchmark"));
        // The link can only be clicked where the window shows it; at the larger zoom it may lie
        // below the edge.
        if (onScreen(link)) {
            click(link);
            QTRY_COMPARE(root()->property("insideTaps").toInt(), 1);
        }

        QQuickItem *complete2 = item(QStringLiteral("card-complete"));
        QCOMPARE(text(QStringLiteral("riSideHeading.tag"), item(QStringLiteral("roleCard.goals"), complete2)),
            QStringLiteral("3 OF 4 CLEARED"));
        QVERIFY(item(QStringLiteral("riMiniGoals.reanalysis"), complete2)->isVisible());
        QCOMPARE(text(QStringLiteral("riMiniGoals.note"), item(QStringLiteral("card-unavailable"))),
            QStringLiteral("Couldn't load your goals."));
        QQuickItem *none = item(QStringLiteral("card-none"));
        QCOMPARE(text(QStringLiteral("riMiniGoals.note"), none), QStringLiteral("No goals set for this role yet."));
        QVERIFY(!item(QStringLiteral("roleCard.heroes"), none)->isVisible());
        QVERIFY(item(QStringLiteral("roleCard.noWinRate"), none)->isVisible());
        QCOMPARE(text(QStringLiteral("roleCard.caption"), none), QStringLiteral("of "));
        QVERIFY(!item(QStringLiteral("riMiniGoals.note"), item(QStringLiteral("card-loading")))->isVisible());
    }

    // Values no profile holds: counts at the ends of 64 bits, rates of
    // 1e300 and NaN, 100,000-character names and texts, 10,000 stats and
    // heroes, a run of 10,000 matches. No crash, no binding loop.
    void hostileInput()
    {
        // Feeds the whole panel, not single parts, so that sums, rates, text layout and item
        // creation all meet the extreme values together. The log is opened first to catch warnings
        // from loading as well.
        test::LogCapture log;
        const qint64 huge = std::numeric_limits<qint64>::max();
        const QString longText(100000, QLatin1Char('W'));
        auto data = std::make_shared<RoleInsightsData>();
        data->playerName = longText;
        data->rankName = longText;
        data->window = -huge;
        data->gamesByRole = { { RiRole::carry, huge }, { RiRole::mid, -huge }, { RiRole::offlane, 0 },
            { RiRole::softSupport, 1 }, { RiRole::hardSupport, 2 } };
        // Carry gets a sheet, so it unlocks and its 10,000 stats are used. Mid gets none and has a
        // negative count, so it must end up locked.
        data->sheets[RiRole::carry] = sheetOf(huge, 10000);
        std::vector<RiHeroTally> heroes;
        for (int i = 0; i < 10000; ++i)
            heroes.push_back({ i + 1, huge, 1e300 });
        data->summaries[RiRole::carry] = RiRoleSummary { huge, std::numeric_limits<double>::quiet_NaN(), heroes };
        data->summaries[RiRole::mid] = RiRoleSummary { -huge, 1e300, {} };
        data->totalMatchesAnalyzed = -huge;
        RiRoleCoaching coaching;
        for (int i = 0; i < 300; ++i)
            coaching.strengths.push_back(bullet(i == 0 ? longText : QStringLiteral("Point %1").arg(i), std::nullopt));
        data->coaching[RiRole::carry] = coaching;

        MiniGoalRun run;
        for (int i = 0; i < 40; ++i)
            run.goals << QStringLiteral("goal_%1").arg(i);
        run.goals << longText;
        MiniGoalMatch match;
        // Only one of the 41 goals has results in the matches; the others have to cope with having
        // no entry.
        match.hits = { { QStringLiteral("goal_1"), true } };
        run.matches.assign(10000, match);
        auto document = std::make_shared<MiniGoalsDocument>();
        document->rules.runLength = std::numeric_limits<int>::max();
        document->rules.hitsToAchieve = std::numeric_limits<int>::max();
        document->roles.emplace_back(QStringLiteral("carry"), std::vector<MiniGoalRun> { run });

        QVERIFY(load(QSize(1280, 800), QStringLiteral("hostile"), 1.0,
            { { QStringLiteral("roleInsights"), QVariant::fromValue(RiDataHandle(data)) },
                { QStringLiteral("miniGoals"), QVariant::fromValue(MiniGoalsHandle(document)) } }));
        shoot(QStringLiteral("ri_panel_hostile"));
        RoleInsightsPanelController *panel = controller();
        QCOMPARE(panel->role(), int(RiRole::carry));
        QVERIFY(!panel->locked());
        QCOMPARE(panel->goals().size(), 41);
        // The run length is the largest int, yet the row asks for 500 ticks. Without that cap the
        // view would try to create an item for each game of the run.
        QCOMPARE(panel->goals().first().toMap().value("ticks").toInt(), 500);
        // The header must stay about as wide as the 1280 window, although the names in it are
        // 100,000 characters long.
        QVERIFY(item(QStringLiteral("roleInsightsPanel.header"))->width() < 1300);
        panel->selectRole(int(RiRole::mid));
        QTRY_VERIFY(item(QStringLiteral("roleInsightsPanel.locked"))->isVisible());
        // Changes the mode while the locked role is showing and then returns to carry, so the full
        // stat list is built from the locked state with the large sheet.
        panel->selectMode(int(RiViewMode::allStats));
        panel->selectRole(int(RiRole::carry));
        QTest::qWait(200);
        shoot(QStringLiteral("ri_panel_hostile_allstats"));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("Binding loop")), qPrintable(line));
    }

    // Without role insights the section shows the unavailable card.
    void unavailableCard()
    {
        // Passes no role insights at all, the same scene otherwise as the tests of the filled
        // panel.
        QVERIFY(load(QSize(1280, 800), QStringLiteral("panel")));
        QVERIFY(item(QStringLiteral("roleInsightsSection.unavailable"))->isVisible());
        QVERIFY(text(QStringLiteral("roleInsightsUnavailable.text"))
                    .startsWith(QStringLiteral("Deep stat analysis isn\u2019t")));
        // Equal heights show that the hidden panel leaves no empty space in the section.
        QCOMPARE(item(QStringLiteral("section"))->height(),
            item(QStringLiteral("roleInsightsSection.unavailable"))->height());
        shoot(QStringLiteral("ri_panel_unavailable"));
    }
};

// Supplies main() and runs the private slots as tests, each fed by its _data slot where it has
// one. The moc output is included below because the class with Q_OBJECT is declared in a source
// file and not in a header.
QTEST_MAIN(TestRoleInsightsPanelUi)
#include "tst_role_insights_panel_ui.moc"
