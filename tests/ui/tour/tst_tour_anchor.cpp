// Tour anchor keys placed from QML: the registry finds the view on screen by
// its key, follows a key that moves, and forgets a view that is gone.

#include "presentation/widgets/tour/content/main_tabs_tour.h"
#include "presentation/widgets/tour/content/pp_tour.h"
#include "presentation/widgets/tour/tour_anchor.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Each case builds a small QML scene in memory on one shared engine and asks the process-wide
// registry which item a key resolves to. The registry outlives every case, so the objects a case
// creates are held in owning pointers and unregister when destroyed. The cases use different keys,
// so none depends on another's placements.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

class TestTourAnchor : public QObject
{
    Q_OBJECT

private:
    QQmlEngine m_engine;

    // Takes the root object only, since the imports are put in front of it here. A body that fails
    // to compile logs its errors and returns null, so callers check before use; the caller owns
    // the result.
    std::unique_ptr<QObject> create(const QByteArray &body)
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Quorvalis.Ui\n" + body, QUrl());
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            qWarning() << component.errors();
        return object;
    }

private Q_SLOTS:
    void placedMovedAndForgotten()
    {
        // The child binds its key to the root's property, so setting that property later re-keys
        // the same live item instead of creating another.
        auto root = create("Item {\n"
                           "  property string key: \"tour_tab_pp\"\n"
                           "  Item { objectName: \"first\"; TourAnchor.key: parent.key }\n"
                           "}\n");
        QVERIFY(root);
        auto *first = root->findChild<QQuickItem *>(QStringLiteral("first"));
        QVERIFY(first);
        TourAnchorRegistry &registry = TourAnchorRegistry::instance();
        QCOMPARE(registry.itemFor(MainTabsTour::tabPerformanceProfile()), first);

        // The key moves to another stop's key: the old one is free again.
        root->setProperty("key", QStringLiteral("tour_tab_game_analysis"));
        QCOMPARE(registry.itemFor(MainTabsTour::tabPerformanceProfile()), nullptr);
        QCOMPARE(registry.itemFor(MainTabsTour::tabGameAnalysis()), first);

        root.reset();
        QCOMPARE(registry.itemFor(MainTabsTour::tabGameAnalysis()), nullptr);
    }

    void newerPlacementWinsAndOutlivesTheOlder()
    {
        // Creation order decides the winner, so these two lines must not be swapped.
        auto older = create("Item { TourAnchor.key: \"tour_pp_start_coached_session\" }");
        auto newer = create("Item { TourAnchor.key: \"tour_pp_start_coached_session\" }");
        QVERIFY(older && newer);
        TourAnchorRegistry &registry = TourAnchorRegistry::instance();
        QCOMPARE(registry.itemFor(PpTour::startCoachedSession()), newer.get());
        // Destroying the older item must not clear the entry that now belongs to the newer one,
        // which removal by key alone would do.
        older.reset();
        QCOMPARE(registry.itemFor(PpTour::startCoachedSession()), newer.get());
        newer.reset();
        QCOMPARE(registry.itemFor(PpTour::startCoachedSession()), nullptr);
    }

    void unknownKeyIsReported()
    {
        // Must come before create(), because the warning is raised while the object is built; the
        // test fails if it never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("TourAnchor.key tour_typo names no tour anchor"));
        auto item = create("Item { TourAnchor.key: \"tour_typo\" }");
        QVERIFY(item);
        // The unknown key is reported but still registered, so a lookup finds the item.
        QCOMPARE(TourAnchorRegistry::instance().itemFor({ QStringLiteral("tour_typo") }), item.get());
    }
};

QTEST_MAIN(TestTourAnchor)
#include "tst_tour_anchor.moc"
