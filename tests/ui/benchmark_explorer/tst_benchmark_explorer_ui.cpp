// The benchmark explorer drawn on a virtual display over a loopback
// storage: loading, data, not published, unavailable and unranked at the
// two design window sizes, the panel's size against the window, Escape and
// the barrier closing it, and hostile requests and files drawn without a
// crash or a binding loop. Screenshots go to build/screenshots for review.
#include "core/config/app_config.h"
#include "core/theme/font_registry.h"
#include "presentation/qml_engine.h"
#include "presentation/screens/performance/role_insights/benchmark_explorer/benchmark_explorer_controller.h"
#include "support/log_capture.h"
#include "support/loopback_http_server.h"
#include "unit/benchmark_explorer/explorer_fixture.h"

#include <QDir>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives the explorer sheet as a user would and judges it by what is on screen, what the
// controller reports, how many requests reach the server and what was logged. Before each test a
// new server is started and its address put in the config; the test scripts the answer, then
// show() loads the sheet in a new window and hands it a request. The answer must be scripted
// before show(), because opening the sheet can already fetch. Items are looked up by object name
// in the live scene, so a hidden one counts as absent. The import links the statically built QML
// plugin, whose types the sheet could not otherwise resolve.
Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// Depth-first search of the visual tree, returning the first match. isVisible() is also false
// under a hidden ancestor, so a result means the item is shown, and a null root gives null.
QQuickItem *findItem(QQuickItem *in, const QString &name)
{
    if (!in)
        return nullptr;
    if (in->objectName() == name && in->isVisible())
        return in;
    for (QQuickItem *child : in->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white;
// alpha is ignored.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// 10,000 buckets of huge, negative-zero, text and too-long numbers.
QByteArray hostileFile()
{
    QByteArray file = R"({"by_duration": {)";
    // The prefix repeats every 40 buckets, so the index after it keeps the keys distinct: i = 41
    // gives "21_41", while i = 1 gives "21_1".
    for (int i = 0; i < 10000; ++i)
        file += (i ? "," : "") + QByteArray(R"(")") + QByteArray::number(20 + i % 40) + '_' + QByteArray::number(i)
            + R"(": {"total_games": 1e300, "kills": 1e300, "deaths": -1e300, "assists": -0.0, "net_worth": 1e300,
                "gold_per_min": "520", "last_hits": 123456789012345678901234567890})";
    return file + "}}";
}

} // namespace

// The server and the view are rebuilt for each data row, so request counts start at zero and no
// sheet state carries over. m_view is null until show() has run, and the lookups below need it.
class TestBenchmarkExplorerUi : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<QQuickView> m_view;

    QQuickItem *item(const QString &name) const { return findItem(m_view->contentItem(), name); }
    // Needs the "explorer" item to be visible, as does showing(). That item stays visible when the
    // sheet closes; only its "showing" property turns false, which lets the tests poll for
    // closing.
    BenchmarkExplorerController *controller() const
    {
        return item(QStringLiteral("explorer"))->property("controller").value<BenchmarkExplorerController *>();
    }
    bool showing() const { return item(QStringLiteral("explorer"))->property("showing").toBool(); }

    void show(QSize window, const BenchmarkExplorerRequest &request)
    {
        m_view = std::make_unique<QQuickView>();
        // The engine has to be set up before setSource(), which loads the sheet with it.
        configureQmlEngine(*m_view->engine());
        // The root follows the window size, so the size passed in is what the panel's proportions
        // are measured against.
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(window);
        m_view->setSource(QUrl::fromLocalFile(QStringLiteral(QUORVALIS_EXPLORER_SHEET_QML)));
        QVERIFY2(m_view->status() == QQuickView::Ready,
            m_view->errors().isEmpty() ? "not ready" : qPrintable(m_view->errors().first().toString()));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Key presses go to the active window's focus item, so the Escape test depends on this
        // activation.
        m_view->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // A QML function takes its untyped parameters as QVariant, so the request is wrapped; with
        // another argument type the call would not find the method.
        QMetaObject::invokeMethod(m_view->rootObject(), "show", Q_ARG(QVariant, QVariant::fromValue(request)));
        QTRY_VERIFY(showing());
    }

    // A missing or hidden item reads as empty text, so comparing with a non-empty string also
    // proves that the item is shown.
    QString textOf(const QString &name) const
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }

    QImage shoot(const QString &name)
    {
        // The entrance and the swaps settle.
        QTest::qWait(700);
        // The grab is in device pixels, so callers must scale item coordinates before sampling it.
        const QImage image = m_view->grabWindow();
        image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/benchmark_explorer_") + name + QStringLiteral(".png"));
        return image;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR)));
        QVERIFY(FontRegistry::registerAppFonts());
    }

    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->listen());
        AppConfig::setEnvironmentValues(
            { { QStringLiteral("BENCHMARK_STORAGE_URL"), m_server->baseUrl().toString() } });
    }

    void cleanup()
    {
        // The view goes first, taking its QML engine with it, while the server and the config it
        // was opened against still exist.
        m_view.reset();
        m_server.reset();
        AppConfig::clearEnvironment();
    }

    // Five cases at two sizes make ten rows. A hanging 200 holds the sheet in loading. "Titan"
    // also has a 200 scripted, but is unranked because of the rank and not the answer. 404 and 500
    // share the "error" state and the same item, so only the title tells them apart.
    void states_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("shown");
        for (const QSize window : { QSize(1440, 900), QSize(1280, 800) }) {
            const QByteArray size = QByteArray::number(window.width()) + 'x' + QByteArray::number(window.height());
            QTest::addRow("loading %s", size.constData()) << window << "Immortal" << 200 << true << "loading"
                                                          << "explorer-loading";
            QTest::addRow("data %s", size.constData()) << window << "Legend 5" << 200 << false << "data"
                                                       << "explorer-data";
            QTest::addRow("404 %s", size.constData()) << window << "Legend 5" << 404 << false << "error"
                                                      << "explorer-empty";
            QTest::addRow("error %s", size.constData()) << window << "Uncalibrated" << 500 << false << "error"
                                                        << "explorer-empty";
            QTest::addRow("unranked %s", size.constData()) << window << "Titan" << 200 << false << "unranked"
                                                           << "explorer-unranked";
        }
    }

    void states()
    {
        QFETCH(QSize, window);
        QFETCH(QString, rank);
        QFETCH(int, status);
        QFETCH(bool, hang);
        QFETCH(QString, state);
        QFETCH(QString, shown);
        // Capturing starts before show(), so warnings from loading the QML are caught too.
        LogCapture log;
        ScriptedResponse answer = ScriptedResponse::json(status, status == 200 ? kBenchmarkFile : "{}");
        answer.hang = hang;
        m_server->setFallback(answer);
        show(window, explorerRequest(rank));
        QTRY_COMPARE(controller()->resultsState(), state);
        QTRY_VERIFY(item(shown));
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        const QImage image = shoot(tag);

        // Centred, 0.82 of the width within 720..1080 and 0.86 of the height.
        QQuickItem *panel = item(QStringLiteral("benchmark-explorer-panel"));
        QVERIFY(panel);
        const QRectF box = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
        // At 1440 the share is 1180.8, so the upper bound gives 1080; at 1280 it is 1049.6 and
        // applies as it is. The lower bound would need a window narrower than about 878.
        QCOMPARE(box.width(), std::clamp(0.82 * window.width(), 720.0, 1080.0));
        QCOMPARE(box.height(), 0.86 * window.height());
        QVERIFY(std::abs(box.center().x() - window.width() / 2.0) <= 1);
        // The barrier darkens the page outside; the panel keeps its own fill.
        const qreal ratio = image.width() / qreal(window.width());
        // The ratio turns window coordinates into image pixels: on a display scaled by 2, point
        // 4,4 is read at pixel 8,8.
        QVERIFY(distance(image.pixel(4 * ratio, 4 * ratio), qRgb(0x04, 0x08, 0x0E)) < 30);
        // Sampled just inside the bottom left corner. This fill and the dark page colour above
        // differ by 3 + 5 + 8 = 16, so a limit of 12 rejects a panel that shows exactly the page
        // colour.
        QVERIFY(
            distance(image.pixel((box.left() + 6) * ratio, (box.bottom() - 6) * ratio), qRgb(0x07, 0x0D, 0x16)) < 12);

        QCOMPARE(textOf(QStringLiteral("explorer-eyebrow")).isEmpty(), false);
        if (state == u"unranked") {
            QVERIFY(!item(QStringLiteral("explorer-selected-hero")));
            // An unranked request must be settled without asking the storage at all.
            QCOMPARE(m_server->requestCount(), 0);
        } else {
            // The selected hero comes from the request, so it is shown while loading and after a
            // failed fetch as well.
            QCOMPARE(textOf(QStringLiteral("explorer-selected-hero")), QStringLiteral("Hero 1"));
        }
        if (state == u"data") {
            QCOMPARE(textOf(QStringLiteral("explorer-total-games")), QStringLiteral("52"));
            if (QQuickItem *grid = item(QStringLiteral("explorer-grid")))
                QCOMPARE(grid->property("columns").toInt(), 5);
        }
        if (status == 404)
            QCOMPARE(textOf(QStringLiteral("empty-state-title")), QStringLiteral("No benchmark yet"));
        if (status == 500)
            QCOMPARE(textOf(QStringLiteral("empty-state-title")), QStringLiteral("Benchmarks unavailable"));
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
        QVERIFY(!log.contains(QStringLiteral("TypeError")));
        QVERIFY(!log.contains(QStringLiteral("ReferenceError")));
        // QML warnings carry the path of their source file, so this catches any logged against the
        // explorer's folder. Comparing with an empty list prints the offending lines on failure.
        QCOMPARE(log.lines().filter(QStringLiteral("benchmark_explorer/")), QStringList());
    }

    void roleChipsAndHeroCardsDrive()
    {
        m_server->setFallback(ScriptedResponse::json(200, kBenchmarkFile));
        show(QSize(1280, 800), explorerRequest(QStringLiteral("Legend 5")));
        QTRY_COMPARE(controller()->resultsState(), QStringLiteral("data"));
        QQuickItem *mid = item(QStringLiteral("explorer-role-1"));
        QVERIFY(mid);
        QTest::mouseClick(
            m_view.get(), Qt::LeftButton, {}, mid->mapToScene(QPointF(mid->width() / 2, mid->height() / 2)).toPoint());
        QTRY_COMPARE(controller()->roleIndex(), int(RiRole::mid));
        QTRY_COMPARE(textOf(QStringLiteral("explorer-selected-hero")), QStringLiteral("Hero 11"));
        // One request for opening the sheet and one for the hero selected by the role change.
        QTRY_COMPARE(m_server->requestCount(), 2);

        QQuickItem *carry = item(QStringLiteral("explorer-role-0"));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
            carry->mapToScene(QPointF(carry->width() / 2, carry->height() / 2)).toPoint());
        QTRY_VERIFY(item(QStringLiteral("explorer-hero-8")));
        QQuickItem *second = item(QStringLiteral("explorer-hero-8"));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
            second->mapToScene(QPointF(second->width() / 2, second->height() / 2)).toPoint());
        QTRY_COMPARE(textOf(QStringLiteral("explorer-selected-hero")), QStringLiteral("Hero 8"));
        // Returning to the first role and picking hero 8 together add one request to the two
        // before.
        QTRY_COMPARE(m_server->requestCount(), 3);
        shoot(QStringLiteral("second_hero_1280x800"));
    }

    void escapeAndTheBarrierClose()
    {
        m_server->setFallback(ScriptedResponse::json(200, kBenchmarkFile));
        show(QSize(1280, 800), explorerRequest(QStringLiteral("Legend 5")));
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!showing());
        // The controller has to be closed too, not just the sheet hidden.
        QVERIFY(!controller()->opened());

        QMetaObject::invokeMethod(m_view->rootObject(), "show",
            Q_ARG(QVariant, QVariant::fromValue(explorerRequest(QStringLiteral("Legend 5")))));
        QTRY_VERIFY(showing());
        // Inside the panel a press is absorbed; outside it closes.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(640, 400));
        // A fixed wait, because a retrying check would pass at once, before a wrongly handled
        // press had time to close the sheet.
        QTest::qWait(100);
        QVERIFY(showing());
        // The panel is about 1050 wide in a 1280 window, so its left edge is near 115 and this
        // point lies on the barrier.
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!showing());

        QMetaObject::invokeMethod(m_view->rootObject(), "show",
            Q_ARG(QVariant, QVariant::fromValue(explorerRequest(QStringLiteral("Legend 5")))));
        QTRY_VERIFY(showing());
        QQuickItem *close = item(QStringLiteral("explorer-close"));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {},
            close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
        QTRY_VERIFY(!showing());
    }

    void hostileInputDrawsWithoutLoops()
    {
        LogCapture log;
        BenchmarkExplorerRequest request = explorerRequest(QString(100000, u'x'));
        // A known rank gets this request past the unranked state, so that the oversized lists and
        // file are really drawn; an overlong rank is tried separately below.
        request.rankName = QStringLiteral("Immortal");
        std::vector<RiHeroTally> many;
        for (int i = 0; i < 10000; ++i)
            many.push_back({ i, i, 1e300 });
        // Adds a negative count and a NaN, and repeats the leading 1 of the next entry.
        many.front() = { 1, -1, qQNaN() };
        request.heroesByRole[RiRole::carry] = many;
        // The strings share one buffer through Qt's implicit sharing; separate copies would take
        // about 2 GB.
        request.goalStats = QStringList(10000, QString(100000, u'g'));
        const QByteArray file = hostileFile();
        m_server->setFallback(ScriptedResponse::json(200, file));
        show(QSize(1280, 800), request);
        QTRY_COMPARE(controller()->resultsState(), QStringLiteral("data"));
        // However many heroes a role holds, five become cards.
        QCOMPARE(controller()->heroCards().size(), 5);
        shoot(QStringLiteral("hostile_1280x800"));

        BenchmarkExplorerRequest longRank = explorerRequest(QString(100000, u'y'));
        // Sent to the sheet while it is still open, so the new request has to replace the drawn
        // data without a close in between.
        QMetaObject::invokeMethod(m_view->rootObject(), "show", Q_ARG(QVariant, QVariant::fromValue(longRank)));
        QTRY_COMPARE(controller()->resultsState(), QStringLiteral("unranked"));
        shoot(QStringLiteral("hostile_rank_1280x800"));
        QCOMPARE(log.lines().filter(QStringLiteral("benchmark_explorer/")), QStringList());
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
        QVERIFY(!log.contains(QStringLiteral("TypeError")));
    }
};

// The test class is declared in a source file, so its moc output must be included after it for the
// slots to be found and the program to link.
QTEST_MAIN(TestBenchmarkExplorerUi)
#include "tst_benchmark_explorer_ui.moc"
