// The offlane view's own blocks as the phase panels draw them, through the
// leaf dispatch and the offlane family file, on a real (virtual X) display at
// the two design window sizes: the suppression bars split by their weights
// (±1 px) with the losing side red and the difference in its tone, the crowd
// control bar split 26 / 74 in the stun and slow fills, the damage lines shown
// and left out, and hostile figures drawn without a crash or a binding loop.
// Screenshots go to build/screenshots.
#include "core/theme/font_registry.h"
#include "presentation/screens/pga_detail/phase_views/offlane/offlane_phases_view.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_detail/debrief_sheet.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <limits>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

using namespace quorvalis;

namespace {

const QColor kGood = QColor::fromRgba(0xFF44D37A);
const QColor kBad = QColor::fromRgba(0xFFFF4D4D);
const QColor kRaised = QColor::fromRgba(0xFF0F1725);
const QColor kPrimary = QColor::fromRgba(0xFFC5DCFF);
const QColor kMuted = QColor::fromRgba(0xFF7088A8);

QVariantList row(std::initializer_list<PhaseBlock> blocks)
{
    QVariantList cells;
    for (const PhaseBlock &block : blocks)
        cells.append(block.toVariant());
    return cells;
}

// The blocks of the sample offlane match, and the edges beside them.
QVariantList sampleRows()
{
    return {
        row({ OfflanePhasesView::_carrySuppression(40, 2500, 60, 3100) }),
        row({ OfflanePhasesView::_carrySuppression(0, 4300, 0, 3100) }),
        row({ OfflanePhasesView::_ccBlock(CcDurationDealt { 3.5, 10, 13.5 }),
            OfflanePhasesView::_damageTaken(12000, 8000) }),
        row({ OfflanePhasesView::_ccBlock(CcDurationDealt { 0, 0, 0 }), OfflanePhasesView::_damageTaken(9000, 0) }),
        row({ OfflanePhasesView::_damageTaken(12000, std::nullopt), OfflanePhasesView::_damageTaken(0, 8000) }),
    };
}

QVariantList hostileRows()
{
    const qint64 min = std::numeric_limits<qint64>::min();
    const qint64 max = std::numeric_limits<qint64>::max();
    const double inf = std::numeric_limits<double>::infinity();
    return {
        row({ OfflanePhasesView::_carrySuppression(min, max, max, min) }),
        row({ OfflanePhasesView::_ccBlock(CcDurationDealt { 1e300, 1e300, 1e300 }),
            OfflanePhasesView::_damageTaken(min, 1) }),
        row({ OfflanePhasesView::_ccBlock(CcDurationDealt { std::numeric_limits<double>::quiet_NaN(), -inf, inf }),
            OfflanePhasesView::_damageTaken(max, max) }),
    };
}

} // namespace

class TestOfflanePhaseBlocksUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;

    void show(QSize window, const QVariantList &rows)
    {
        debrief_sheet::openSheet(m_view, QStringLiteral(QUORVALIS_OFFLANE_SHEET_QML_DIR "/OfflaneBlocksSheet.qml"),
            { { QStringLiteral("rows"), rows } }, window);
    }

    void shoot(const QString &name) { debrief_sheet::shoot(*m_view, m_image, name); }

    QQuickItem *item(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : m_view->rootObject(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    QQuickItem *leaf(int line, int cell) const { return item(QStringLiteral("leaf-%1-%2").arg(line).arg(cell)); }

    // The colour just under the top edge, halfway across: clear of the
    // centred text and the rounded corners.
    QColor fillOf(QQuickItem *segment) const
    {
        const QRectF r = sheet_probe::sceneRect(segment);
        return sheet_probe::at(m_image, QPointF(r.center().x(), r.top() + 3));
    }

    int pixelsIn(QQuickItem *text, const QColor &colour) const
    {
        return sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(text), colour, 40);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(FontRegistry::registerAppFonts());
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    }

    void cleanup() { m_view.reset(); }

    void sampleBlocks_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }

    void sampleBlocks()
    {
        QFETCH(QSize, window);
        test::LogCapture log;
        show(window, sampleRows());
        shoot(QStringLiteral("offlane_blocks_%1x%2").arg(window.width()).arg(window.height()));

        // Behind on last hits, 40 against 60: the split by weight, the
        // enemy's side red, the player's raised, the difference red.
        struct Split
        {
            int line;
            int row;
            double leftShare;
            QColor left;
            QColor right;
            QColor difference;
        };
        const Split splits[] = {
            { 0, 0, 0.40, kRaised, kBad, kBad },
            { 0, 1, 2500.0 / 5600, kRaised, kBad, kBad },
            // 0 against 0 counts as ahead and keeps a 1 % sliver.
            { 1, 0, 0.01, kGood, kRaised, kGood },
            { 1, 1, 0.58, kGood, kRaised, kGood },
        };
        for (const Split &split : splits) {
            QQuickItem *line = item(QStringLiteral("offlane-suppression-row-%1").arg(split.row), leaf(split.line, 0));
            QQuickItem *left = item(QStringLiteral("offlane-suppression-left"), line);
            QQuickItem *right = item(QStringLiteral("offlane-suppression-right"), line);
            const qreal bar = line->width() - 70 - 10 - 64;
            QVERIFY2(bar > 800, qPrintable(QString::number(bar)));
            const double expected = qRound(split.leftShare * 100) / 100.0 * bar;
            QVERIFY2(qAbs(left->width() - expected) <= 1,
                qPrintable(QStringLiteral("%1 against %2").arg(left->width()).arg(expected)));
            QVERIFY(qAbs(left->width() + right->width() - bar) <= 1);
            QVERIFY2(sheet_probe::near(fillOf(left), split.left, 8), qPrintable(fillOf(left).name()));
            QVERIFY2(sheet_probe::near(fillOf(right), split.right, 8), qPrintable(fillOf(right).name()));
            QVERIFY(pixelsIn(item(QStringLiteral("offlane-suppression-difference"), line), split.difference) > 10);
        }

        // 3.5 s of stun and 10 s of slow out of 13.5: 26 and 74 of the bar
        // past the 2 px between them.
        QQuickItem *cc = leaf(2, 0);
        const qreal ccBar = item(QStringLiteral("offlane-cc-bar"), cc)->width();
        QQuickItem *stun = item(QStringLiteral("offlane-cc-segment-0"), cc);
        QQuickItem *slow = item(QStringLiteral("offlane-cc-segment-1"), cc);
        QVERIFY(qAbs(stun->width() - (ccBar - 2) * 0.26) <= 1);
        QVERIFY(qAbs(slow->width() - (ccBar - 2) * 0.74) <= 1);
        QVERIFY(qAbs(sheet_probe::sceneRect(slow).left() - sheet_probe::sceneRect(stun).right() - 2) <= 1);
        QVERIFY2(sheet_probe::near(fillOf(stun), kPrimary, 8), qPrintable(fillOf(stun).name()));
        QVERIFY2(sheet_probe::near(fillOf(slow), kMuted, 8), qPrintable(fillOf(slow).name()));
        QVERIFY(!item(QStringLiteral("offlane-cc-none"), cc)->isVisible());
        QVERIFY(item(QStringLiteral("offlane-cc-none"), leaf(3, 0))->isVisible());
        QVERIFY(!item(QStringLiteral("offlane-cc-bar"), leaf(3, 0))->isVisible());

        // The soak line with 8,000 dealt; DEALT 0 without it; no second line
        // when dealt is absent; nothing but the note when nothing was taken.
        const auto shown = [&](int line, int cell, const char *name) {
            return item(QString::fromLatin1(name), leaf(line, cell))->isVisible();
        };
        QVERIFY(shown(2, 1, "offlane-damage-soak"));
        QCOMPARE(item(QStringLiteral("offlane-damage-soak"), leaf(2, 1))->property("text").toString(),
            QString::fromUtf8("· soaked 1.5× your output"));
        QVERIFY(shown(3, 1, "offlane-damage-dealt"));
        QVERIFY(!shown(3, 1, "offlane-damage-soak"));
        QVERIFY(shown(4, 0, "offlane-damage-taken"));
        QVERIFY(!shown(4, 0, "offlane-damage-dealt"));
        QVERIFY(shown(4, 1, "offlane-damage-none"));
        QVERIFY(!shown(4, 1, "offlane-damage-taken"));
        // The block with one line less is shorter.
        QVERIFY(leaf(4, 0)->implicitHeight() < leaf(3, 1)->implicitHeight());
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")), qPrintable(log.lines().join(u'\n')));
    }

    void hostileFiguresDraw()
    {
        test::LogCapture log;
        show(QSize(1280, 800), hostileRows());
        shoot(QStringLiteral("offlane_blocks_hostile"));
        for (int line = 0; line < 3; ++line) {
            for (int cell = 0; cell < (line == 0 ? 1 : 2); ++cell) {
                const qreal height = leaf(line, cell)->implicitHeight();
                QVERIFY2(height > 0 && height < 400,
                    qPrintable(QStringLiteral("%1-%2: %3").arg(line).arg(cell).arg(height)));
            }
        }
        // The extremes keep their slivers inside the bar.
        for (int r = 0; r < 2; ++r) {
            QQuickItem *line = item(QStringLiteral("offlane-suppression-row-%1").arg(r), leaf(0, 0));
            const qreal left = item(QStringLiteral("offlane-suppression-left"), line)->width();
            const qreal bar = line->width() - 70 - 10 - 64;
            QVERIFY(left >= bar * 0.01 - 1 && left <= bar * 0.99 + 1);
        }
        // A 300-digit duration stays in its own half of the stats row.
        QQuickItem *cc = leaf(1, 0);
        const QRectF stun = sheet_probe::sceneRect(item(QStringLiteral("offlane-cc-figure-0"), cc));
        const QRectF slow = sheet_probe::sceneRect(item(QStringLiteral("offlane-cc-figure-1"), cc));
        QVERIFY2(stun.right() + 20 <= slow.left() + 1,
            qPrintable(QStringLiteral("%1 %2").arg(stun.right()).arg(slow.left())));
        QVERIFY(slow.right() <= sheet_probe::sceneRect(cc).right() + 1);
        QVERIFY(item(QStringLiteral("offlane-cc-none"), leaf(2, 0))->isVisible());
        QVERIFY(!log.contains(QStringLiteral("Binding loop")));
        QVERIFY2(!log.contains(QStringLiteral("TypeError")), qPrintable(log.lines().join(u'\n')));
    }
};

QTEST_MAIN(TestOfflanePhaseBlocksUi)
#include "tst_offlane_phase_blocks_ui.moc"
