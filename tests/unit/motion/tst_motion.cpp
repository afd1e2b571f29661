// The motion environment's rules as views meet them: reduced motion, the
// background, once-per-process keys, replays on tab entry and staggering.
#include "presentation/qml_engine.h"
#include "presentation/widgets/motion/count_up_controller.h"
#include "presentation/widgets/motion/entrance.h"
#include "presentation/widgets/motion/entrance_focus_guard.h"
#include "presentation/widgets/motion/main_tab_entrances.h"
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/motion/page_entrance.h"
#include "presentation/widgets/motion/reveal_controller.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Pulls the statically linked Quorvalis.Ui plugin into this binary, so that the import line
// written by create() can resolve.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

// Shared by the tests that need a new entrance key. It is raised before use, so the first key is
// "test.key1", and it is not reset between tests.
int g_keys = 0;

// A key no other test has used (the seen set lives as long as the process).
QString freshKey()
{
    return QStringLiteral("test.key%1").arg(++g_keys);
}

// Finds Reveal items by way of their controllers, because a Reveal is declared in QML and has no
// C++ class to search for. The search is recursive, so it also reaches Reveals that a HeaderBand
// or RevealGroup creates inside itself.
QList<QQuickItem *> reveals(QObject *root)
{
    QList<QQuickItem *> found;
    for (RevealController *c : root->findChildren<RevealController *>())
        found << c->target();
    return found;
}

// Reads the opacity of the content item, which is where the fade shows, and not that of the Reveal
// itself. The argument must be a Reveal with a content item, since the pointer is used without a
// check.
qreal shownOpacity(QQuickItem *reveal)
{
    return reveal->property("contentItem").value<QQuickItem *>()->opacity();
}

// Looks at direct children only, so a Reveal nested in the content cannot hand over its own
// controller by mistake.
RevealController *controllerOf(QQuickItem *reveal)
{
    return reveal->findChild<RevealController *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Each test builds a small QML scene from text and then reads its state through properties,
// controllers and the MotionEnvironment singleton. That singleton and the set of seen keys outlive
// a single test: init() resets the first, freshKey() avoids clashes in the second.
class TestMotion : public QObject
{
    Q_OBJECT

private:
    // One engine serves every scene. As a member it outlives the objects the tests create, which
    // are destroyed when each test function returns.
    QQmlEngine m_engine;

    std::unique_ptr<QObject> create(const QByteArray &body)
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Quorvalis.Ui\n" + body, QUrl(QStringLiteral("qrc:/test.qml")));
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            qWarning() << component.errors();
        return object;
    }

private Q_SLOTS:
    // Runs once, before the first test, so the engine is configured by the time create() loads a
    // scene.
    void initTestCase() { configureQmlEngine(m_engine); }

    // Runs before each test function and puts the singleton back to foreground, tickers on and
    // full motion. Tests may therefore return with reduced motion on or the foreground off without
    // disturbing the next one.
    void init()
    {
        MotionEnvironment &env = MotionEnvironment::instance();
        env.setForeground(true);
        env.setTickersEnabled(true);
        env.setReduced(false);
    }

    // Reduced motion drops the movement but keeps a short fade. The scene asks for a rise of 12,
    // yet the offset has to be 0 both at the start and at the end.
    void reducedMotionFadesInPlace()
    {
        MotionEnvironment::instance().setReduced(true);
        auto root = create("Item { Reveal { delay: 60; rise: 12; Rectangle { width: 10; height: 10 } } }");
        QVERIFY(root);
        QQuickItem *reveal = reveals(root.get()).value(0);
        QVERIFY(reveal);
        RevealController *c = controllerOf(reveal);
        // At its place from the first frame; only a linear 120 ms fade.
        QCOMPARE(c->offset(), 0.0);
        // The delay is part of the controller's run: 60 ms of waiting plus 120 ms of fade give 180
        // ms, and the fade begins at 60/180, one third of the way through.
        QCOMPARE(c->controllerDuration(), 180);
        QCOMPARE(c->intervalStart(), 60.0 / 180);
        // Polls while the event loop drives the animation. The 2000 ms limit leaves wide room over
        // the 180 ms run.
        QTRY_COMPARE_WITH_TIMEOUT(shownOpacity(reveal), 1.0, 2000);
        QCOMPARE(c->offset(), 0.0);
    }

    // A replay under reduced motion skips even the short fade and lands on the end state within
    // the call that asks for it.
    void reducedMotionReplayShowsTheEndAtOnce()
    {
        const QString key = freshKey();
        // Creating this scene marks the key as seen, so the Reveal built below with the same key
        // starts at rest.
        auto first = create(QStringLiteral("Item { Reveal { seenKey: \"%1\" } }").arg(key).toUtf8());
        MotionEnvironment::instance().setReduced(true);
        auto root
            = create(QStringLiteral("PageEntrance { Reveal { seenKey: \"%1\"; Rectangle { width: 10; height: 10 } } }")
                         .arg(key)
                         .toUtf8());
        auto *page = qobject_cast<PageEntrance *>(root.get());
        QQuickItem *reveal = reveals(root.get()).value(0);
        QVERIFY(reveal->property("atRest").toBool());
        // A higher generation is the request to replay. The checks follow without a turn of the
        // event loop, so the content must already be opaque and the controller stopped.
        page->setGeneration(1);
        QCOMPARE(shownOpacity(reveal), 1.0);
        QVERIFY(!reveal->property("running").toBool());
    }

    // Scenes created in the background have to show their final state at once, with their
    // animations known to the environment but not running.
    void backgroundRunsNothing()
    {
        MotionEnvironment &env = MotionEnvironment::instance();
        // Two separate switches: the foreground flag governs entrances and count-ups, the ticker
        // flag governs endless loops. Both must be off for the running count to reach zero.
        env.setForeground(false);
        env.setTickersEnabled(false);
        auto root = create(R"(
            Item {
                Reveal { Rectangle { width: 10; height: 10 } }
                Reveal { delay: 60; Rectangle { width: 10; height: 10 } }
                HeaderBand { seenKey: "background.header"; title: "Title"; subtitle: "Sub" }
                CountUpText { objectName: "count"; value: 7.35 }
                Rectangle {
                    id: spinner
                    width: 10; height: 10
                    NumberAnimation on x {
                        id: loop
                        objectName: "loop"
                        from: 0; to: 100; duration: 1000
                        loops: Animation.Infinite
                        running: spinner.LifecycleTickerMode.ticking
                    }
                    Component.onCompleted: MotionEnvironment.track(loop)
                }
            })");
        QVERIFY(root);
        // The six are the two plain Reveals, the two inside the HeaderBand, the count-up and the
        // loop that registers itself through track().
        QVERIFY(env.trackedAnimationCount() >= 6);
        QCOMPARE(env.runningAnimationCount(), 0);
        // The list includes the HeaderBand's inner Reveals, so the band's texts are covered as
        // well.
        for (QQuickItem *reveal : reveals(root.get()))
            QCOMPARE(shownOpacity(reveal), 1.0);
        QCOMPARE(root->findChild<QObject *>("count")->property("text").toString(), QStringLiteral("7.35"));

        // Back in the foreground the loop restarts; entrances do not replay.
        env.setForeground(true);
        env.setTickersEnabled(true);
        // The one running animation is the loop, whose running property is bound to the ticking
        // state. The entrances already stand at their end and have nothing left to play.
        QCOMPARE(env.runningAnimationCount(), 1);
        QVERIFY(root->findChild<QObject *>("loop")->property("running").toBool());
    }

    // Takes a scene in mid-animation through the two steps of going to the background, entrances
    // first and loops second, and then back again.
    void leavingTheForegroundStopsEverything()
    {
        MotionEnvironment &env = MotionEnvironment::instance();
        auto root = create(R"(
            Item {
                Reveal { duration: 5000; Rectangle { width: 10; height: 10 } }
                CountUpText { objectName: "count"; value: 7.35; duration: 5000 }
                Rectangle {
                    id: spinner
                    width: 10; height: 10
                    RotationAnimation on rotation {
                        id: loop
                        from: 0; to: 360; duration: 4000
                        loops: Animation.Infinite
                        running: spinner.LifecycleTickerMode.ticking
                    }
                    Component.onCompleted: MotionEnvironment.track(loop)
                }
            })");
        QVERIFY(root);
        // The three are the Reveal, the count-up and the rotation loop. The 5000 ms durations keep
        // the two finite ones from ending before the checks below.
        QCOMPARE(env.runningAnimationCount(), 3);
        QVERIFY(shownOpacity(reveals(root.get()).value(0)) < 1);

        // Focus lost: entrances jump to their end at once...
        env.setForeground(false);
        // Only the rotation is left, because it follows the tickers and not the foreground flag.
        QCOMPARE(env.runningAnimationCount(), 1);
        QCOMPARE(shownOpacity(reveals(root.get()).value(0)), 1.0);
        QCOMPARE(root->findChild<QObject *>("count")->property("text").toString(), QStringLiteral("7.35"));
        // ...and the loops stop once the tickers are switched off.
        env.setTickersEnabled(false);
        QCOMPARE(env.runningAnimationCount(), 0);
        // Regaining focus does not replay a finished entrance.
        env.setForeground(true);
        QCOMPARE(shownOpacity(reveals(root.get()).value(0)), 1.0);
        QVERIFY(!reveals(root.get()).value(0)->property("running").toBool());
    }

    // A LifecycleTickerMode item mutes the loops below it without the environment's help. This
    // loop is not tracked, so the box's position is the evidence.
    void mutedSubtreeStopsItsLoops()
    {
        auto root = create(R"(
            LifecycleTickerMode {
                tickersEnabled: false
                Rectangle {
                    id: box
                    objectName: "box"
                    width: 10; height: 10
                    NumberAnimation on x {
                        from: 0; to: 100; duration: 1000; loops: Animation.Infinite
                        running: box.LifecycleTickerMode.ticking
                    }
                }
            })");
        QVERIFY(root);
        auto *box = root->findChild<QQuickItem *>("box");
        // Still at its start value, because the binding held the animation back from the
        // beginning.
        QCOMPARE(box->x(), 0.0);
        root->setProperty("tickersEnabled", true);
        // The loop moves x when frames advance, so the check has to let the event loop run.
        QTRY_VERIFY(box->x() > 0);
    }

    // The ticking state combines each mode above an item with the environment's own switch. The
    // inner mode here keeps its default, and that must not hide the outer mode's mute.
    void anOuterMuteReachesThroughAnInnerMode()
    {
        auto root = create(R"(
            LifecycleTickerMode {
                LifecycleTickerMode {
                    Item { id: leaf; objectName: "leaf"; property bool ticking: leaf.LifecycleTickerMode.ticking }
                }
            })");
        QVERIFY(root);
        QObject *leaf = root->findChild<QObject *>("leaf");
        QVERIFY(leaf->property("ticking").toBool());
        root->setProperty("tickersEnabled", false);
        QVERIFY(!leaf->property("ticking").toBool());
        root->setProperty("tickersEnabled", true);
        // With both modes enabled again, the environment's switch alone is enough to mute the
        // leaf.
        MotionEnvironment::instance().setTickersEnabled(false);
        QVERIFY(!leaf->property("ticking").toBool());
    }

    // The ticking state has to follow the whole chain of parent items. The leaf sits two levels
    // below the card, so watching only its direct parent would miss the move.
    void aCardMovedIntoAMutedPageIsMuted()
    {
        auto root = create(R"(
            Item {
                property alias muted: muted
                property alias card: card
                LifecycleTickerMode { id: muted; tickersEnabled: false }
                Item {
                    id: card
                    Item {
                        Item { id: leaf; objectName: "leaf"; property bool ticking: leaf.LifecycleTickerMode.ticking }
                    }
                }
            })");
        QVERIFY(root);
        QObject *leaf = root->findChild<QObject *>("leaf");
        QVERIFY(leaf->property("ticking").toBool());
        auto *card = root->property("card").value<QQuickItem *>();
        auto *muted = root->property("muted").value<QQuickItem *>();
        // Only an ancestor moves; the leaf keeps its own parent.
        card->setParentItem(muted);
        QVERIFY(!leaf->property("ticking").toBool());
        // Moving the card back under the root, which has no mode of its own, must lift the mute
        // again.
        card->setParentItem(qobject_cast<QQuickItem *>(root.get()));
        QVERIFY(leaf->property("ticking").toBool());
    }

    // A RevealGroup wraps each of its items in a Reveal. Items pushed after creation need the same
    // treatment, because the late one is created with a null parent and is not drawn until the
    // group gives it one.
    void lateItemsOfARevealGroupAreDrawn()
    {
        MotionEnvironment::instance().setForeground(false);
        auto root = create(R"(
            Item {
                property alias group: group
                RevealGroup { id: group; Rectangle { objectName: "first"; width: 10; height: 10 } }
                Component { id: late; Rectangle { width: 10; height: 20 } }
                function addLate() { group.items.push(late.createObject(null, { objectName: "late" })); }
            })");
        QVERIFY(root);
        QMetaObject::invokeMethod(root.get(), "addLate");
        auto *group = root->property("group").value<QQuickItem *>();
        // One wrapper for the item declared in the scene and one for the item pushed later.
        QCOMPARE(reveals(group).size(), 2);
        QQuickItem *late = nullptr;
        for (QQuickItem *reveal : reveals(group)) {
            // The wrapped item is a child of the Reveal's content item, so the search goes through
            // that and not through the Reveal's own children.
            for (QQuickItem *child : reveal->property("contentItem").value<QQuickItem *>()->childItems()) {
                if (child->objectName() == QLatin1String("late"))
                    late = child;
            }
        }
        QVERIFY2(late, "the late item has no wrapper");
        QVERIFY(late->isVisible());
        // Wrapper in the group's column, after the first item's.
        QQuickItem *column = late->parentItem()->parentItem()->parentItem();
        QCOMPARE(column->parentItem(), group);
        QCOMPARE(column->childItems().size(), 2);
        QCOMPARE(column->childItems().last(), reveals(group).last());
        MotionEnvironment::instance().setForeground(true);
    }

    // The dialog body starts without actions and receives two parentless ones in a single
    // assignment. Its action row must then exist, be visible and hold both.
    void lateDialogActionsAreDrawn()
    {
        auto root = create(R"(
            Item {
                property alias body: body
                DsDialogBody { id: body; width: 300; title: "T"; message: "M" }
                Component { id: action; Rectangle { height: 20 } }
                function addTwo() {
                    body.actions = [action.createObject(null, { objectName: "a" }),
                                    action.createObject(null, { objectName: "b" })];
                }
            })");
        QVERIFY(root);
        QMetaObject::invokeMethod(root.get(), "addTwo");
        auto *row = root->findChild<QQuickItem *>("ds-dialog-actions");
        QVERIFY(row);
        QCOMPARE(row->childItems().size(), 2);
        QVERIFY(row->isVisible());
        // The two buttons share the 300 wide body with a gap of 12 between them: 288 / 2 = 144
        // each. The action rectangles set no width themselves, so it comes from the row.
        QCOMPARE(row->childItems().first()->width(), (300.0 - 12) / 2);
    }

    // The same scene text, and so the same key, is created twice. The record belongs to the
    // process and not to the object: the first Reveal is still alive and playing when the second
    // one starts at rest.
    void entranceKeysPlayOnce()
    {
        const QString key = freshKey();
        const QByteArray scene
            = QStringLiteral("Item { Reveal { seenKey: \"%1\"; Rectangle { width: 10; height: 10 } } }")
                  .arg(key)
                  .toUtf8();
        auto first = create(scene);
        QQuickItem *a = reveals(first.get()).value(0);
        // Checked right after creation, before the event loop can advance the run.
        QVERIFY(!a->property("atRest").toBool());
        QVERIFY(a->property("running").toBool());

        auto second = create(scene);
        QQuickItem *b = reveals(second.get()).value(0);
        QVERIFY(b->property("atRest").toBool());
        QVERIFY(!b->property("running").toBool());
        QCOMPARE(shownOpacity(b), 1.0);
        QCOMPARE(controllerOf(b)->offset(), 0.0);
    }

    // Turning the animation off still uses up the key, so a later Reveal with this key counts as
    // already seen.
    void aKeyIsRecordedEvenWithoutAnimation()
    {
        const QString key = freshKey();
        auto off = create(QStringLiteral("Item { Reveal { animate: false; seenKey: \"%1\" } }").arg(key).toUtf8());
        QVERIFY(Entrance::seen(key));
    }

    // A seen key stops the entrance on creation, but not the replay that a new page generation
    // asks for.
    void headerBandPlaysOnceAndReplaysOnTabEntry()
    {
        const QString key = freshKey();
        const QByteArray scene = QStringLiteral(
            "PageEntrance { HeaderBand { width: 400; seenKey: \"%1\"; title: \"T\"; subtitle: \"S\" } }")
                                     .arg(key)
                                     .toUtf8();
        auto first = create(scene);
        const QList<QQuickItem *> firstReveals = reveals(first.get());
        // One band with a title and a subtitle yields two Reveals, and both follow the band's
        // single key.
        QCOMPARE(firstReveals.size(), 2);
        QVERIFY(firstReveals[0]->property("running").toBool());

        auto second = create(scene);
        const QList<QQuickItem *> secondReveals = reveals(second.get());
        for (QQuickItem *r : secondReveals) {
            QVERIFY(!r->property("running").toBool());
            QCOMPARE(shownOpacity(r), 1.0);
        }
        // Going from generation 0 to 1 restarts both Reveals although their key was seen.
        qobject_cast<PageEntrance *>(second.get())->setGeneration(1);
        for (QQuickItem *r : secondReveals)
            QVERIFY(r->property("running").toBool());
    }

    // Without a PageEntrance above it, an item gets no generation at all. That differs from 0,
    // which is a real value: that of a page not yet entered again.
    void viewsOutsideAPageNeverReplay()
    {
        auto root = create("Item { Reveal { Rectangle { width: 10; height: 10 } } }");
        QVERIFY(!PageEntrance::generationOf(reveals(root.get()).value(0)).has_value());
    }

    // Ten items with a step of 40 and a limit of 8: indexes 0 to 7 are delayed by 0 to 280 ms,
    // while indexes 8 and 9 appear at once without animation.
    void revealGroupStaggers()
    {
        QByteArray items;
        for (int i = 0; i < 10; ++i)
            items += "Rectangle { width: 10; height: 10 }\n";
        auto root = create("RevealGroup { stagger: 40; maxStaggered: 8\n" + items + "}");
        QVERIFY(root);
        const QList<QQuickItem *> wrapped = reveals(root.get());
        QCOMPARE(wrapped.size(), 10);
        QList<int> delays;
        for (QQuickItem *r : wrapped)
            delays << r->property("delay").toInt();
        // Sorting makes the comparison independent of the order in which the controllers are
        // found. The three leading zeros are the first item and the two beyond the limit.
        std::sort(delays.begin(), delays.end());
        QCOMPARE(delays, QList<int>({ 0, 0, 0, 40, 80, 120, 160, 200, 240, 280 }));
        int immediate = 0;
        for (QQuickItem *r : wrapped) {
            if (!r->property("animate").toBool()) {
                ++immediate;
                // Items beyond the limit also stay out of later replays, so they do not flash when
                // the page is entered again.
                QVERIFY(!r->property("replayOnEntrance").toBool());
                QCOMPARE(shownOpacity(r), 1.0);
            }
        }
        QCOMPARE(immediate, 2);
    }

    // The arguments are index, step, limit and base delay, so the second case gives 3 * 40 + 120 =
    // 240. Index 8 lies past the default limit and yields no value, which means show at once and
    // is not the same as a delay of 0.
    void delayFor()
    {
        QVERIFY(!Entrance::delayFor(8).has_value());
        QCOMPARE(*Entrance::delayFor(3, 40, 8, 120), 240);
        QCOMPARE(*Entrance::delayFor(0), 0);
    }

    // A generation counts the entries into a tab. The tab that is current from the start has not
    // been entered, so selecting index 0 first changes nothing.
    void tabGenerations()
    {
        MainTabEntrances tabs;
        QSignalSpy changed(&tabs, &MainTabEntrances::generationsChanged);
        tabs.setCurrentIndex(0);
        QCOMPARE(changed.count(), 0);
        tabs.setCurrentIndex(1);
        tabs.setCurrentIndex(0);
        // Tab 1 was entered once and tab 0 was returned to once. Tab 2 was not visited and reads
        // 0.
        QCOMPARE(tabs.generationFor(0), 1);
        QCOMPARE(tabs.generationFor(1), 1);
        QCOMPARE(tabs.generationFor(2), 0);
        QCOMPARE(changed.count(), 2);
        tabs.setCurrentIndex(0);
        QCOMPARE(changed.count(), 2);
        // The map is keyed by the tab index written as text.
        QCOMPARE(tabs.generations().value(QStringLiteral("0")).toInt(), 1);
    }

    // Each branch takes its page generation from the count of its own index, so a tab switch
    // replays the page being entered and leaves the other alone.
    void tabBranchReplaysItsPage()
    {
        auto root = create(R"(
            Item {
                property MainTabEntrances tabs: MainTabEntrances { currentIndex: 0 }
                PageEntranceBranch { objectName: "tab0"; index: 0; entrances: parent.tabs }
                PageEntranceBranch { objectName: "tab1"; index: 1; entrances: parent.tabs }
            })");
        QVERIFY(root);
        auto *tabs = root->property("tabs").value<MainTabEntrances *>();
        auto *tab0 = root->findChild<PageEntrance *>("tab0");
        auto *tab1 = root->findChild<PageEntrance *>("tab1");
        tabs->setCurrentIndex(1);
        // Tab 0 was current from the start and has only been left so far, which does not count as
        // an entry.
        QCOMPARE(tab0->generation(), 0);
        QCOMPARE(tab1->generation(), 1);
        tabs->setCurrentIndex(0);
        QCOMPARE(tab0->generation(), 1);
    }

    // The guard is registered with its environment exactly as long as an entrance is running; each
    // way of ending or skipping a run must leave it unregistered at value 1.
    void guardRegistersOnlyWhileAForegroundRunLasts()
    {
        // A private environment, apart from the singleton the other tests use. It is declared
        // before the guard, which refers to it and is therefore destroyed first.
        MotionEnvironment env(nullptr);
        EntranceFocusGuard guard(env);
        guard.setDuration(320);

        env.setForeground(false);
        // In the background the entrance goes straight to its end without registering.
        guard.runEntrance();
        QCOMPARE(guard.value(), 1.0);
        QVERIFY(!guard.isRegistered());

        env.setForeground(true);
        // The argument chooses between the two outcomes: false animates, true jumps to the end, as
        // the later call shows.
        guard.replayEntrance(false);
        QVERIFY(guard.running());
        QVERIFY(guard.isRegistered());
        env.setForeground(false);
        QVERIFY(!guard.running());
        QCOMPARE(guard.value(), 1.0);
        QVERIFY(!guard.isRegistered());
        // A run cut short by the loss of the foreground is finished, not paused, so it does not
        // resume here.
        env.setForeground(true);
        QVERIFY(!guard.running());

        guard.replayEntrance(true);
        QCOMPARE(guard.value(), 1.0);
        QVERIFY(!guard.isRegistered());

        guard.replayEntrance(false);
        // This time the 320 ms run ends by itself, and that has to unregister the guard too.
        QTRY_VERIFY_WITH_TIMEOUT(!guard.isRegistered(), 2000);
        QCOMPARE(guard.value(), 1.0);
    }

    // The text counts up from zero to the value, with two decimals unless the scene says
    // otherwise.
    void countUpFormats()
    {
        auto root = create("CountUpText { value: 7.35; duration: 200 }");
        QVERIFY(root);
        QCOMPARE(root->property("text").toString(), QStringLiteral("0.00"));
        // The attached object carries the label, never the object itself.
        QQmlExpression accessibleName(qmlContext(root.get()), root.get(), QStringLiteral("Accessible.name"));
        // The accessible name already holds the final value while the text still shows "0.00", so
        // assistive technology is not given the passing numbers.
        QCOMPARE(accessibleName.evaluate().toString(), QStringLiteral("7.35"));
        QTRY_COMPARE_WITH_TIMEOUT(root->property("text").toString(), QStringLiteral("7.35"), 2000);

        auto prefixed = create("CountUpText { value: 12; decimals: 0; prefix: \"+\"; suffix: \" pts\" }");
        auto *c = prefixed->findChild<CountUpController *>();
        QCOMPARE(c->finalText(), QStringLiteral("+12 pts"));
        // Formatting rounds to the set decimals and adds both affixes: 3.14159 with no decimals
        // becomes "+3 pts".
        QCOMPARE(c->format(3.14159), QStringLiteral("+3 pts"));
    }
};

// Starts an application object with GUI support, which Qt Quick items need. The moc include
// belongs here because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMotion)
#include "tst_motion.moc"
