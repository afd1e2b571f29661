// The QML face of the scroll handler over a real Flickable.
#include "presentation/qml_engine.h"
#include "presentation/widgets/analytics/section_scroll_analytics.h"
#include "support/manual_clock.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The QML module is linked in as a static plugin; without this line its types would not be
// registered for the sheet.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace std::chrono_literals;
using namespace quorvalis;

class TestSectionScrollAnalytics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsDepthAndSectionAfterTheStop()
    {
        QQuickView view;
        configureQmlEngine(*view.engine());
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_SECTION_SCROLL_QML)));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        // Both are found by objectName, so renaming either in the QML sheet makes the check below
        // fail.
        auto *analytics = view.rootObject()->findChild<SectionScrollAnalytics *>(QStringLiteral("analytics"));
        auto *page = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("page"));
        QVERIFY(analytics && page);
        test::ManualClock clock;
        QList<QVariantMap> logged;
        QStringList events;
        // From here on the delay runs on the manual clock and moves only through advance(), so the
        // test does not depend on real time.
        analytics->setClock(clock);
        analytics->setLogFunction([&](const QString &event, const QVariantMap &parameters) {
            events << event;
            logged << parameters;
        });

        page->setProperty("contentY", 450.0);
        clock.advance(999ms);
        // 999 ms is one short of the delay. The next millisecond completes the second and must
        // bring exactly one event.
        QVERIFY(logged.isEmpty());
        clock.advance(1ms);
        QCOMPARE(events, QStringList { QStringLiteral("s_pprofile") });
        QCOMPARE(logged.first().value("scroll_depth").toInt(), 50); // 450 of 900
        QCOMPARE(logged.first().value("section_viewed").toString(), QStringLiteral("stats"));
        QCOMPARE(logged.first().value("tab").toString(), QStringLiteral("overview"));

        // A second stop reports again; last() reads the newest entry. 900 of 900 gives 100, and
        // the section has moved on from stats to goals.
        page->setProperty("contentY", 900.0);
        clock.advance(1s);
        QCOMPARE(logged.last().value("scroll_depth").toInt(), 100);
        QCOMPARE(logged.last().value("section_viewed").toString(), QStringLiteral("goals"));
    }
};

QTEST_MAIN(TestSectionScrollAnalytics)
#include "tst_section_scroll_analytics.moc"
