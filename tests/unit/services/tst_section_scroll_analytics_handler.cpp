#include "core/services/telemetry/section_scroll_analytics_handler.h"
#include "support/manual_clock.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace quorvalis;
using quorvalis::test::ManualClock;

namespace {

class FakePosition : public ScrollPositionSource
{
public:
    Metrics metrics() const override { return m; }
    void scrollTo(double offset)
    {
        m.offset = offset;
        Q_EMIT changed();
    }
    Metrics m { 0.0, 0.0, 1000.0 };
};

class FakeContext : public SectionViewContext
{
public:
    double windowHeight() const override { return 800; }
    std::optional<Box> sectionBox(const QString &key) const override
    {
        if (!boxes.contains(key))
            return std::nullopt;
        // Sections move up as the content scrolls.
        Box box = boxes.value(key);
        box.top -= position ? position->m.offset.value_or(0) : 0;
        return box;
    }
    ScrollPositionSource *enclosingScrollPosition() const override { return position; }
    QHash<QString, Box> boxes;
    FakePosition *position = nullptr;
};

} // namespace

class TestSectionScrollAnalyticsHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_logged.clear();
        m_context = std::make_unique<FakeContext>();
        m_position = std::make_unique<FakePosition>();
        m_context->position = m_position.get();
        m_context->boxes = { { "k_hero", { 0, 700 } }, { "k_stats", { 700, 700 } }, { "k_goals", { 1400, 400 } } };
        m_handler = std::make_unique<SectionScrollAnalyticsHandler>(
            "s_pprofile",
            SectionScrollAnalyticsHandler::SectionKeys {
                { "hero", "k_hero" }, { "stats", "k_stats" }, { "goals", "k_goals" } },
            [this](const QString &event, const QVariantMap &p) {
                m_logged << QStringLiteral("%1 %2 %3")
                                .arg(event, p.value("scroll_depth").toString(), p.value("section_viewed").toString());
                m_lastParams = p;
            },
            [] {
                return QVariantMap { { "tab", "overview" } };
            },
            m_clock);
        m_handler->attach(m_context.get());
    }

    void debouncedStopsAndThreshold()
    {
        m_position->scrollTo(0);
        m_clock.advance(999ms);
        QVERIFY(m_logged.isEmpty());
        m_clock.advance(1ms);
        // The first stop always logs, even at depth 0.
        QCOMPARE(m_logged, QStringList { "s_pprofile 0 hero" });
        QCOMPARE(m_lastParams.value("tab").toString(), QStringLiteral("overview"));
        m_position->scrollTo(30); // 3 points, same section
        m_clock.advance(1s);
        QCOMPARE(m_logged.size(), 1);
        m_position->scrollTo(50); // 5 points
        m_clock.advance(1s);
        QCOMPARE(m_logged.last(), QStringLiteral("s_pprofile 5 hero"));
        // A continuous scroll gives one stop, a second after the last change.
        for (int i = 1; i <= 5; ++i) {
            m_position->scrollTo(50 + i * 100);
            m_clock.advance(500ms);
        }
        m_clock.advance(500ms);
        QCOMPARE(m_logged.size(), 3);
        QCOMPARE(m_logged.last(), QStringLiteral("s_pprofile 55 stats"));
    }

    void sectionChangeLogsDespiteSmallMove()
    {
        m_context->boxes = { { "k_hero", { 0, 640 } }, { "k_stats", { 640, 2000 } } };
        m_position->scrollTo(230);
        m_clock.advance(1s);
        QCOMPARE(m_logged.last(), QStringLiteral("s_pprofile 23 hero"));
        m_position->scrollTo(250); // 2 points, but stats now fills more
        m_clock.advance(1s);
        QCOMPARE(m_logged.last(), QStringLiteral("s_pprofile 25 stats"));
    }

    void edges()
    {
        m_position->scrollTo(-80); // over-scroll at the top
        m_clock.advance(1s);
        QCOMPARE(m_logged.last(), QStringLiteral("s_pprofile 0 hero"));
        m_position->scrollTo(1300); // past the end
        m_clock.advance(1s);
        QVERIFY(m_logged.last().startsWith(QStringLiteral("s_pprofile 100 ")));
    }

    void contentThatFitsNeverLogs()
    {
        m_position->m.maxExtent = 0;
        m_position->scrollTo(0);
        m_clock.advance(2s);
        QVERIFY(m_logged.isEmpty());
    }

    void noSectionMountedAndTies()
    {
        m_context->boxes.clear();
        m_position->scrollTo(0);
        m_clock.advance(1s);
        QCOMPARE(m_logged.last(), QStringLiteral("s_pprofile 0 unknown_section"));
        m_context->boxes = { { "k_stats", { 0, 400 } }, { "k_hero", { 400, 400 } } };
        m_position->scrollTo(100); // both show 300 px; "hero" is listed first
        m_clock.advance(1s);
        QCOMPARE(m_logged.last(), QStringLiteral("s_pprofile 10 hero"));
    }

    void detachCancelsThePendingStop()
    {
        m_position->scrollTo(0);
        m_handler->detach();
        m_clock.advance(2s);
        QVERIFY(m_logged.isEmpty());
        m_position->scrollTo(100);
        m_clock.advance(2s);
        QVERIFY(m_logged.isEmpty());
        m_handler->attachTo(m_context.get(), m_position.get());
        m_position->scrollTo(100);
        m_clock.advance(1s);
        QCOMPARE(m_logged.size(), 1);
    }

private:
    ManualClock m_clock;
    std::unique_ptr<FakeContext> m_context;
    std::unique_ptr<FakePosition> m_position;
    std::unique_ptr<SectionScrollAnalyticsHandler> m_handler;
    QStringList m_logged;
    QVariantMap m_lastParams;
};

QTEST_GUILESS_MAIN(TestSectionScrollAnalyticsHandler)
#include "tst_section_scroll_analytics_handler.moc"
