// The top of the performance profile on a real (virtual X) display at the
// two design window sizes: the overview card with a profile and without
// one, score cards whose meters and band texts take their band's tone, the
// watermark cut exactly at the card's right edge, the chip's two corner cuts,
// its verdict bar and its selected look, and the same cards fed hostile
// values without a crash or a binding loop. Screenshots go to
// build/screenshots for review.
#include "presentation/widgets/motion/motion_environment.h"
#include "presentation/widgets/sweep/select_sweep.h"
#include "support/log_capture.h"
#include "ui/controls/sheet_probe.h"
#include "ui/pga_scorecard/scorecard_sheet.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Quorvalis_UiPlugin)

namespace {

const QColor kCard = QColor::fromRgba(0xFF0A111B);
const QColor kBlue = QColor::fromRgba(0xFF3D8BFF);
const QColor kDark = QColor::fromRgba(0xFF04101F);

QString sizeTag(QSize window)
{
    return QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
}

} // namespace

class TestProfileCardsUi : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQuickView> m_view;
    QImage m_image;

    QQuickItem *root() const { return m_view->rootObject(); }

    QQuickItem *item(const QString &name, QQuickItem *in = nullptr) const
    {
        QQuickItem *found = sheet_probe::findItem(in ? in : root(), name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found;
    }

    QString text(const QString &name, QQuickItem *in) const { return item(name, in)->property("text").toString(); }

    void load(QSize window, const QString &scene)
    {
        QString error;
        m_view = scorecard_sheet::showFile(QStringLiteral(QUORVALIS_PROFILE_CARDS_QML_DIR "/ProfileCardsSheet.qml"),
            window, { { QStringLiteral("scene"), scene } }, &error);
        QVERIFY2(m_view, qPrintable(error));
        // Past the count-ups and the headline's entrance.
        QTest::qWait(900);
    }

    void shoot(const QString &name)
    {
        QVERIFY(m_view);
        m_image = scorecard_sheet::shoot(*m_view, name);
        QVERIFY(!m_image.isNull());
    }

    // Pixels of a colour in an item's box.
    int pixelsIn(QQuickItem *in, const QColor &colour, int tolerance = 24) const
    {
        return sheet_probe::pixelsNear(m_image, sheet_probe::sceneRect(in), colour, tolerance);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(scorecard_sheet::prepareSuite()); }

    void cleanup() { m_view.reset(); }

    void overviewCards_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addRow("1440x900") << QSize(1440, 900);
        QTest::addRow("1280x800") << QSize(1280, 800);
    }
    void overviewCards()
    {
        QFETCH(QSize, window);
        load(window, QStringLiteral("main"));
        shoot(QStringLiteral("profile_cards_") + sizeTag(window));

        QQuickItem *profile = item(QStringLiteral("overview-profile"));
        QCOMPARE(text(QStringLiteral("profile-rank-name"), profile), QStringLiteral("LEGEND 4"));
        QVERIFY(pixelsIn(item(QStringLiteral("profile-rank-name"), profile), QColor::fromRgba(0xFFC5DCFF), 24) > 5);
        QVERIFY(item(QStringLiteral("profile-rank-emblem"), profile)->isVisible());
        QCOMPARE(item(QStringLiteral("profile-rank-emblem"), profile)->height(), 48.0);
        QCOMPARE(text(QStringLiteral("profile-identity-line"), profile),
            QStringLiteral("Last played 7 Mar 2025 \u00B7 23 matches in window"));
        QVERIFY(item(QStringLiteral("score-delta-tag"), profile)->isVisible());

        // Nine shares to five, the score card as tall as the identity card.
        QQuickItem *identity = item(QStringLiteral("profile-identity-card"), profile);
        QQuickItem *score = item(QStringLiteral("profile-score-card"), profile);
        QVERIFY(qAbs(identity->width() / score->width() - 9.0 / 5.0) < 0.01);
        QCOMPARE(score->height(), identity->height());
        QVERIFY(identity->height() > 56 + 24);

        QQuickItem *none = item(QStringLiteral("overview-none"));
        QCOMPARE(text(QStringLiteral("profile-player-name"), none), QStringLiteral("Unknown"));
        QCOMPARE(text(QStringLiteral("profile-rank-name"), none), QStringLiteral("Unranked"));
        QVERIFY(pixelsIn(item(QStringLiteral("profile-rank-name"), none), QColor::fromRgba(0xFF7088A8), 24) > 5);
        QVERIFY(pixelsIn(item(QStringLiteral("profile-rank-name"), none), QColor::fromRgba(0xFFC5DCFF), 24) == 0);
        QVERIFY(!item(QStringLiteral("profile-rank-emblem"), none)->isVisible());
        QVERIFY(item(QStringLiteral("profile-image-placeholder"), none)->isVisible());
        QVERIFY(pixelsIn(item(QStringLiteral("profile-photo"), none), QColor::fromRgba(0xFF1E293B), 4) > 56 * 20);
        QCOMPARE(text(QStringLiteral("profile-identity-line"), none), QStringLiteral("Last played Not Available"));
        QVERIFY(!item(QStringLiteral("score-delta-tag"), none)->isVisible());
        QVERIFY(!item(QStringLiteral("score-matches"), none)->isVisible());

        // A pending delta hides the tag.
        profile->setProperty("deltaPending", true);
        QTRY_VERIFY(!item(QStringLiteral("score-delta-tag"), profile)->isVisible());
    }

    void scoreBands_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<qreal>("fill");
        QTest::addColumn<QColor>("tone");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("caption");
        QTest::addRow("3.99") << QStringLiteral("card-399") << 0.399 << QColor::fromRgba(0xFFFF4D4D)
                              << QStringLiteral("AREA TO IMPROVE") << QStringLiteral("Average across 23 matches");
        QTest::addRow("6.999") << QStringLiteral("card-6999") << 0.6999 << QColor::fromRgba(0xFFF5C542)
                               << QStringLiteral("INCONSISTENT") << QStringLiteral("Average across 1 matches");
        QTest::addRow("7.0") << QStringLiteral("card-700") << 0.7 << QColor::fromRgba(0xFF44D37A)
                             << QStringLiteral("STRENGTH") << QStringLiteral("Average across analysed matches");
    }
    void scoreBands()
    {
        QFETCH(QString, card);
        QFETCH(qreal, fill);
        QFETCH(QColor, tone);
        QFETCH(QString, band);
        QFETCH(QString, caption);
        load(QSize(1280, 800), QStringLiteral("main"));
        shoot(QStringLiteral("profile_cards_score_") + card);

        QQuickItem *in = item(card);
        QCOMPARE(text(QStringLiteral("score-band"), in), band);
        QCOMPARE(text(QStringLiteral("score-caption"), in), caption);
        QVERIFY(pixelsIn(item(QStringLiteral("score-band"), in), tone) > 10);

        // The meter's bar row: the tone from its left edge to the fill's end.
        QQuickItem *meter = item(QStringLiteral("score-meter"), in);
        const QRectF bar = sheet_probe::sceneRect(meter);
        const QRectF row(bar.left(), bar.top() + 2, bar.width(), 1);
        const int filled = sheet_probe::pixelsNear(m_image, row, tone, 24);
        QVERIFY2(qAbs(filled - fill * bar.width()) <= 3,
            qPrintable(QStringLiteral("%1 of %2 px filled").arg(filled).arg(bar.width())));
        QVERIFY(sheet_probe::near(sheet_probe::at(m_image, QPointF(bar.left() + 1, bar.top() + 2)), tone, 24));
    }

    // The mark reaches the card's right edge and not a pixel beyond it.
    void watermarkCutAtTheEdge()
    {
        load(QSize(1440, 900), QStringLiteral("main"));
        shoot(QStringLiteral("profile_cards_watermark"));
        QQuickItem *card = item(QStringLiteral("card-700"));
        QQuickItem *mark = item(QStringLiteral("score-watermark"), card);
        const QRectF box = sheet_probe::sceneRect(card);
        const QRectF drawn = sheet_probe::sceneRect(mark);
        QCOMPARE(mark->height(), 190.0);
        QVERIFY(qAbs(drawn.right() - (box.right() + 0.308 * 190)) < 1);

        // Inside the border: the faint mark over the card's fill.
        const QRectF inside(box.right() - 3, box.top() + 2, 2, box.height() - 4);
        int marked = 0;
        const QRect r = inside.toAlignedRect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                marked += sheet_probe::brightness(m_image.pixelColor(x, y)) > sheet_probe::brightness(kCard) + 15;
        QVERIFY2(marked > 4, qPrintable(QString::number(marked)));

        // Beyond: the page background only.
        const QRect beyond = QRectF(box.right() + 1, box.top(), drawn.right() - box.right(), box.height())
                                 .toAlignedRect()
                                 .intersected(m_image.rect());
        const QColor page = sheet_probe::at(m_image, QPointF(box.right() + 1, box.top() - 4));
        const int area = beyond.width() * beyond.height();
        QVERIFY(area > 1000);
        QCOMPARE(sheet_probe::pixelsNear(m_image, beyond, page, 2), area);
    }

    void chips()
    {
        load(QSize(1440, 900), QStringLiteral("main"));
        shoot(QStringLiteral("profile_cards_chips"));

        // The corner cut: 6 x 11 at 36 px and above, else 4 x 7. The corner's
        // 8 x 12 box holds 96 px less the cut's triangle.
        auto cornerFill = [this](const QString &name) {
            const QPointF origin = sheet_probe::sceneRect(item(name)).topLeft();
            return sheet_probe::pixelsNear(m_image, QRectF(origin, QSizeF(8, 12)), kBlue, 40);
        };
        const int large = cornerFill(QStringLiteral("chip-36-selected"));
        const int small = cornerFill(QStringLiteral("chip-32-selected"));
        QVERIFY2(large >= 55 && large <= 70 && small >= 76 && small <= 90,
            qPrintable(QStringLiteral("36: %1, 32: %2").arg(large).arg(small)));

        // Selected: the blue fill and a dark label.
        QQuickItem *selected = item(QStringLiteral("chip-36-selected"));
        const QRectF box = sheet_probe::sceneRect(selected);
        QVERIFY(pixelsIn(selected, kBlue, 8) > box.width() * box.height() * 0.6);
        QVERIFY(pixelsIn(item(QStringLiteral("perf-chip-label"), selected), kDark, 24) > 20);
        QVERIFY(selected->property("glowing").toBool());

        // The verdict bar: 2 x 24 at 36 px, in its colour while not lit.
        QQuickItem *verdictChip = item(QStringLiteral("chip-verdict"));
        QQuickItem *bar = item(QStringLiteral("perf-chip-verdict-bar"), verdictChip);
        QCOMPARE(bar->height(), 24.0);
        QCOMPARE(bar->width(), 2.0);
        const int barPixels = pixelsIn(bar, QColor::fromRgba(0xFF44D37A), 40);
        QVERIFY2(barPixels >= 20,
            qPrintable(QStringLiteral("%1 px, centre %2")
                           .arg(barPixels)
                           .arg(sheet_probe::at(m_image, sheet_probe::sceneRect(bar).center()).name())));
        QVERIFY(pixelsIn(verdictChip, kBlue, 8) == 0);
        QVERIFY(pixelsIn(item(QStringLiteral("perf-chip-label"), verdictChip), QColor::fromRgba(0xFF8FA6C4), 24) > 10);
        QVERIFY(
            !sheet_probe::findItem(item(QStringLiteral("chip-32-selected")), QStringLiteral("perf-chip-verdict-bar"))
                 ->isVisible());

        // Muted and idle: the muted label colour; the trailing view, made
        // from a caller's bound component, after the label.
        QQuickItem *muted = item(QStringLiteral("chip-muted"));
        QQuickItem *trailing = item(QStringLiteral("chip-trailing"), muted);
        QVERIFY(trailing->isVisible());
        QCOMPARE(sheet_probe::sceneRect(trailing).left(),
            sheet_probe::sceneRect(item(QStringLiteral("perf-chip-label"), muted)).right() + 6);
        QVERIFY(pixelsIn(item(QStringLiteral("perf-chip-label"), muted), QColor::fromRgba(0xFF7088A8), 24) > 10);
        muted->setProperty("selected", true);
        QTRY_COMPARE(item(QStringLiteral("perf-chip-label"), muted)->property("styleColor").value<QColor>(), kDark);
    }

    // A selection that jumps over a chip carries the fill across it: the
    // chip passed over is lit meanwhile, and the chip the fill heads for
    // keeps its rest glow until the fill arrives.
    void relayTravel()
    {
        load(QSize(1440, 900), QStringLiteral("main"));
        quorvalis::MotionEnvironment::instance().setForeground(true);
        auto *relay
            = item(QStringLiteral("chip-row"))->findChild<quorvalis::SweepRelay *>(QStringLiteral("chip-relay"));
        QVERIFY(relay);
        QQuickItem *passed = item(QStringLiteral("relay-chip-1"));
        QQuickItem *target = item(QStringLiteral("relay-chip-2"));
        item(QStringLiteral("chip-row"))->setProperty("selectedIndex", 2);
        QVERIFY(relay->travelling());
        relay->seek(0.5);
        QTest::qWait(250);
        QVERIFY(relay->travelling());
        shoot(QStringLiteral("profile_cards_chips_midtravel"));
        QVERIFY(passed->property("lit").toBool());
        QCOMPARE(item(QStringLiteral("perf-chip-label"), passed)->property("styleColor").value<QColor>(), kDark);
        QVERIFY(target->property("selected").toBool());
        QVERIFY(!target->property("glowing").toBool());

        relay->seek(1);
        QVERIFY(!relay->travelling());
        QTRY_VERIFY(target->property("glowing").toBool());
        QVERIFY(!passed->property("lit").toBool());
        QCOMPARE(item(QStringLiteral("perf-chip-label"), passed)->property("styleColor").value<QColor>(),
            QColor::fromRgba(0xFF8FA6C4));
    }

    void hostileValues()
    {
        quorvalis::test::LogCapture log;
        load(QSize(1280, 800), QStringLiteral("hostile"));
        shoot(QStringLiteral("profile_cards_hostile"));
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QStringLiteral("Binding loop")), qPrintable(line));

        // The meter clamps: 1e300 full, -1e300, NaN and -0 empty.
        const QList<qreal> fractions { 1, 0, 0, 0 };
        for (int i = 0; i < fractions.size(); ++i) {
            QQuickItem *card = item(QStringLiteral("hostile-card-%1").arg(i));
            QCOMPARE(item(QStringLiteral("score-meter"), card)->property("fraction").toReal(), fractions[i]);
            QCOMPARE(item(QStringLiteral("score-watermark"), card)->height(), 190.0);
        }
        QCOMPARE(
            text(QStringLiteral("score-band"), item(QStringLiteral("hostile-card-2"))), QStringLiteral("INCONSISTENT"));
        // 300 x 190 is compact and not short: "AREA TO IMPROVE" does not fit
        // beside the caption and goes under it; "STRENGTH" does.
        auto stacked = [this](int card) {
            QQuickItem *in = item(QStringLiteral("hostile-card-%1").arg(card));
            QQuickItem *caption = item(QStringLiteral("score-caption"), in);
            return item(QStringLiteral("score-band"), in)->y() >= caption->y() + caption->height();
        };
        QVERIFY(!stacked(0));
        QVERIFY(stacked(1));
        QQuickItem *overview = item(QStringLiteral("overview-hostile"));
        QVERIFY(item(QStringLiteral("profile-player-name"), overview)->width() < 1280);
        QCOMPARE(text(QStringLiteral("profile-rank-name"), overview), QStringLiteral("Unranked"));
    }
};

QTEST_MAIN(TestProfileCardsUi)
#include "tst_profile_cards_ui.moc"
