// The real binary, signed in and opened on a match's analysis page, draws
// its panels, as window grabs show them while the page is scrolled with
// the mouse wheel: a carry match's debrief has its score, the benchmark
// bars, the three economy sparklines, a take per phase with its score ring
// (mirrored from one take to the next) and the key-item tiles; a soft
// support's scorecard has the soft support's role cards. Runs under
// run_with_keyring.sh (private HOME and keyring) on its own X display, where
// the window opens at 1440 x 900 (UI zoom 0.9); grabs go to
// build/screenshots.

#include "core/theme/app_colors.h"
#include "integration/pga/page_grab.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "integration/startup/window_grab.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/pga_role.h"
#include "support/temp_dir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <optional>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr auto kSteamId = "76561198000000042";
// The page scrolls under the match bar; what is above it never moves.
constexpr int kContentTop = 222;
// The UI zoom at 1440 x 900: 54 px of layout are 48.6 px on screen.
constexpr double kZoom = 0.9;
// The analysis page's tab chips: the selected one, and a scorecard not
// opened yet.
constexpr QRgb kSelectedChip = 0xFF3D8BFF;
constexpr QRgb kUnopenedScorecardChip = 0xFF102036;

QByteArray documentNamed(const QString &name)
{
    QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The generated carry analysis with its three takes scored 2.8, 7.5 and 3.1
// (red, green, red), whatever the generator drew, so the rings' colours and
// sides are known.
QByteArray carryWithKnownTakeScores()
{
    QJsonDocument document = QJsonDocument::fromJson(documentNamed(QStringLiteral("role_carry_finished.json")));
    QJsonObject root = document.object();
    QJsonObject phases = root.value(QStringLiteral("ai_phase_analysis")).toObject();
    const std::pair<const char *, double> scores[]
        = { { "0_10_min", 2.8 }, { "10_30_min", 7.5 }, { "30_plus_min", 3.1 } };
    for (const auto &[key, score] : scores) {
        QJsonObject phase = phases.value(QLatin1String(key)).toObject();
        if (phase.isEmpty())
            return {};
        phase.insert(QStringLiteral("score"), score);
        phases.insert(QLatin1String(key), phase);
    }
    root.insert(QStringLiteral("ai_phase_analysis"), phases);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

// A bar's fill: a band of 6 to 12 rows of exactly `fill`, at least 60 px
// long (the ring's arcs and the tags' outlines make none).
QList<QRect> barFills(const QImage &image, QRgb fill)
{
    QList<QRect> bars;
    for (const GrabPart &part : partsOf(image, kContentTop, [&](int x, int y) { return image.pixel(x, y) == fill; })) {
        if (part.box.width() >= 60 && part.box.height() >= 6 && part.box.height() <= 12
            && part.pixels >= part.box.width() * (part.box.height() - 2))
            bars << part.box;
    }
    return bars;
}

// A score ring's arc in `colour`: what is left of that colour once thinned
// by a pixel on every side (text and 1 px outlines in it are gone), at
// least 40 x 40 px (a figure or a tag is never that tall and wide).
QList<QRect> ringArcs(const QImage &image, QRgb colour)
{
    const auto solid = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx < 0 || x + dx >= image.width() || y + dy >= image.height()
                    || image.pixel(x + dx, y + dy) != colour)
                    return false;
        return true;
    };
    QList<QRect> arcs;
    for (const GrabPart &part : partsOf(image, kContentTop, solid))
        if (part.box.width() >= 40 && part.box.height() >= 40)
            arcs << part.box;
    return arcs;
}

// A sparkline's player line, drawn in the accent colour over the card:
// columns at most two apart that each hold a pixel near that colour, at
// least 100 of them, whose line ends at least 30 px higher than it starts
// (the sample curves rise). Text in the accent colour has gaps between
// its letters and never climbs.
int risingLines(const QImage &image)
{
    const QRgb accent = AppColors::accent.rgb();
    int lines = 0;
    int runStart = -1;
    int lastX = -1;
    int startY = 0;
    int lastY = 0;
    // Past the right edge, so that a line running up to it ends there.
    for (int x = 0; x < image.width() + 3; ++x) {
        int top = -1;
        for (int y = kContentTop; x < image.width() && y < image.height() && top < 0; ++y)
            if (channelDistance(image.pixel(x, y), accent) <= 30)
                top = y;
        if (top >= 0) {
            if (runStart < 0) {
                runStart = x;
                startY = top;
            }
            lastX = x;
            lastY = top;
            continue;
        }
        // A steep stretch of the antialiased line may miss a column or two.
        if (runStart < 0 || x - lastX <= 2)
            continue;
        if (lastX - runStart >= 100 && startY - lastY >= 30)
            ++lines;
        runStart = -1;
    }
    return lines;
}

// The key-item tiles in a row: each tile's fill runs from lighter at its top
// left to darker than the card at its bottom right, so its darker corner is
// a part of its own, 20 to 46 px across, its right edge the tile's.
QList<QRect> tileCorners(const QImage &image)
{
    const QRgb card = AppColors::card.rgb();
    const auto darker = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return qRed(p) <= qRed(card) - 2 && qGreen(p) <= qGreen(card) - 2 && qBlue(p) <= qBlue(card) - 2;
    };
    QList<QRect> corners;
    for (const GrabPart &part : partsOf(image, kContentTop, darker))
        if (part.box.width() >= 20 && part.box.width() <= 46 && part.box.height() >= 20 && part.box.height() <= 46)
            corners << part.box;
    std::sort(corners.begin(), corners.end(), [](const QRect &a, const QRect &b) { return a.left() < b.left(); });
    return corners;
}

// The tiles of the most populated row, left to right.
QList<QRect> tileRow(const QImage &image)
{
    const QList<QRect> corners = tileCorners(image);
    QList<QRect> best;
    for (const QRect &anchor : corners) {
        QList<QRect> row;
        for (const QRect &corner : corners)
            if (std::abs(corner.top() - anchor.top()) <= 2)
                row << corner;
        if (row.size() > best.size())
            best = row;
    }
    return best;
}

// The cards on the scorecard's page: parts of exactly the card's fill at
// least 200 x 60 px (their text leaves holes, not gaps), top to bottom.
QList<QRect> cardBoxes(const QImage &image)
{
    const QRgb card = AppColors::card.rgb();
    QList<QRect> boxes;
    for (const GrabPart &part : partsOf(image, kContentTop, [&](int x, int y) { return image.pixel(x, y) == card; }))
        if (part.box.width() >= 200 && part.box.height() >= 60)
            boxes << part.box;
    std::sort(boxes.begin(), boxes.end(),
        [](const QRect &a, const QRect &b) { return std::pair(a.top(), a.left()) < std::pair(b.top(), b.left()); });
    return boxes;
}

// Three cards of one width side by side, and under them, after one gap,
// a card as wide as the three together.
bool threeAboveOneAcross(const QList<QRect> &cards)
{
    for (const QRect &first : cards) {
        QList<QRect> row;
        for (const QRect &card : cards)
            if (std::abs(card.top() - first.top()) <= 2 && std::abs(card.width() - first.width()) <= 3)
                row << card;
        if (row.size() != 3)
            continue;
        const int left = row.first().left();
        const int right = row.last().right();
        int bottom = 0;
        for (const QRect &card : row)
            bottom = std::max(bottom, card.bottom());
        for (const QRect &under : cards)
            if (under.top() > bottom && under.top() - bottom <= 30 && std::abs(under.left() - left) <= 3
                && std::abs(under.right() - right) <= 3)
                return true;
    }
    return false;
}

} // namespace

class AppPgaPanelsTest : public QObject
{
    Q_OBJECT

    // One app on one match's page, with all it needs, in the order they end.
    struct OpenPage
    {
        TempDir dir;
        std::unique_ptr<FakeBackend> backend;
        std::optional<KeyringSession> session;
        SignedInShell shell;
        std::unique_ptr<AppProcess> app;
        QString window;
        QRect debriefChip;
        QImage firstGrab;
    };

    QString program() const { return QStringLiteral(XDOTOOL_PROGRAM); }

    // Starts the app signed in on `match`'s analysis page, the fake serving
    // `document` for it; false when it did not get there.
    bool open(OpenPage &page, const QString &match, const QByteArray &document)
    {
        if (document.isEmpty()) {
            qWarning("the generated document is missing");
            return false;
        }
        page.backend = backendOfferingTheFakeCoach(page.dir.path());
        const QString token = QStringLiteral("pga-panels-e2e-token-1");
        if (!page.backend || !seedSignedInAccount(page.backend->baseUrl(), token))
            return false;
        page.session.emplace(QString::fromLatin1(kSteamId), token);
        if (!page.session->saved())
            return false;
        PgaRole *pga = page.backend->role<PgaRole>();
        if (!pga)
            return false;
        pga->setAnswer(match, PgaRole::Answer::document(document));
        if (!prepareSignedInShell(page.shell, page.dir.path(), page.backend->baseUrl(), QString::fromLatin1(kSteamId)))
            return false;
        QProcessEnvironment extra = page.shell.extra;
        extra.insert(
            QStringLiteral("QUORVALIS_OPEN_LOCATION_FOR_TESTING"), QStringLiteral("/postgame-game-analysis/") + match);
        extra.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false\nquorvalis.pga*.debug=true"));
        page.app = std::make_unique<AppProcess>(page.shell.support, QStringList {}, extra);
        if (!page.app->waitForLine(QStringLiteral("[PGA] PGA data received for match ") + match, kCoachReadyLimitMs)) {
            qWarning("%s", qPrintable(page.app->log().right(4000)));
            return false;
        }
        page.window = windowOf(program(), page.app->pid());
        if (page.window.isEmpty())
            return false;
        xdotool(program(), { "windowfocus", "--sync", page.window });
        // The page shows once the main layout's gate opens, after the
        // coach's set-up: its selected tab chip, the Debrief.
        QDeadlineTimer shown(kCoachReadyLimitMs);
        while (page.debriefChip.isNull() && !shown.hasExpired())
            page.debriefChip = waitForFilledBox(page.window, kSelectedChip, 120, 400, &page.firstGrab, 60, 16);
        if (page.debriefChip.isNull())
            return false;
        // The wheel scrolls what is under the pointer: the page's middle.
        return xdotool(program(), { "mousemove", "--window", page.window, "--sync", "720", "600" }) == 0;
    }

    // Grabs the page, saved as `name`_<step>, and scrolls it two wheel
    // notches down until `look` has seen what it wants or the page stops
    // moving.
    void scrollThrough(const QString &window, const QString &name, const std::function<bool(const QImage &)> &look)
    {
        QImage previous;
        for (int step = 0; step < 30; ++step) {
            const QImage image = settledGrab(window);
            image.save(pageShotPath(name + QStringLiteral("_%1").arg(step)));
            if (image == previous || look(image))
                return;
            previous = image;
            xdotool(program(), { "click", "5" });
            xdotool(program(), { "click", "5" });
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    }

    void carryDebriefDrawsEveryPanel()
    {
        OpenPage page;
        const QByteArray carry = carryWithKnownTakeScores();
        QVERIFY(!carry.isEmpty());
        const bool opened = open(page, QStringLiteral("8123456790"), carry);
        if (page.session && page.session->keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(opened);
        QCOMPARE(settledGrab(page.window).size(), QSize(1440, 900));

        const QRgb positive = AppColors::positive.rgb();
        const QRgb negative = AppColors::negative.rgb();
        const QRgb primary = AppColors::textPrimary.rgb();
        bool score = false;
        bool bars = false;
        bool sparklines = false;
        bool firstTakes = false;
        bool lastTakes = false;
        bool tiles = false;
        QString seen;
        scrollThrough(page.window, QStringLiteral("app_pga_panels_debrief"), [&](const QImage &image) {
            // The XPM bar: 512 against 50, filled in green to the
            // track's end (the centre mark cuts the fill in two). The
            // score's figure sits at the panel's left edge, above the
            // bars, in the primary colour.
            const QList<QRect> fills = barFills(image, positive);
            for (const QRect &bar : fills) {
                int filled = 0;
                for (const QRect &piece : fills)
                    filled += std::abs(piece.top() - bar.top()) <= 1 ? piece.width() : 0;
                bars = bars || filled >= 400;
                int figure = 0;
                for (int y = std::max(kContentTop, bar.top() - 260); y < bar.top() - 60; ++y)
                    for (int x = std::max(0, bar.left() - 120); x < bar.left(); ++x)
                        figure += image.pixel(x, y) == primary;
                score = score || figure >= 60;
            }
            const int lines = risingLines(image);
            // Net worth, experience and gold, each a rising line.
            sparklines = sparklines || lines >= 3;
            // The takes' rings: 2.8 (red) right, 7.5 (green) left, then
            // 3.1 (red) right again, each take mirroring the one above.
            const QList<QRect> red = ringArcs(image, negative);
            const QList<QRect> green = ringArcs(image, positive);
            for (const QRect &r : red) {
                for (const QRect &g : green) {
                    if (r.left() > image.width() / 2 && g.right() < image.width() / 2) {
                        firstTakes = firstTakes || r.bottom() < g.top();
                        lastTakes = lastTakes || g.bottom() < r.top();
                    }
                }
            }
            // All eleven key items in one row; those bought after the
            // end are pulled back from it 54 px (48.6 on screen) apart.
            const QList<QRect> row = tileRow(image);
            int spread = 0;
            for (qsizetype i = 1; i < row.size(); ++i)
                spread += std::abs(row[i].right() - row[i - 1].right() - 54 * kZoom) <= 1;
            tiles = tiles || (row.size() == 11 && spread >= 4);
            seen += QStringLiteral("[bars %1 rings %2/%3 lines %4 tiles %5 spread %6] ")
                        .arg(fills.size())
                        .arg(red.size())
                        .arg(green.size())
                        .arg(lines)
                        .arg(row.size())
                        .arg(spread);
            return score && bars && sparklines && firstTakes && lastTakes && tiles;
        });
        const QByteArray found = (seen + QStringLiteral(" (grabs app_pga_panels_debrief_*.png)")).toLocal8Bit();
        QVERIFY2(score, found);
        QVERIFY2(bars, found);
        QVERIFY2(sparklines, found);
        QVERIFY2(firstTakes, found);
        QVERIFY2(lastTakes, found);
        QVERIFY2(tiles, found);
    }

    void softSupportScorecardShowsItsRoleCards()
    {
        OpenPage page;
        const bool opened = open(
            page, QStringLiteral("8123456791"), documentNamed(QStringLiteral("role_soft_support_finished.json")));
        if (page.session && page.session->keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(opened);
        const QRect scorecard = filledBox(
            page.firstGrab, kUnopenedScorecardChip, page.debriefChip.top() - 4, page.debriefChip.bottom() + 5, 60, 8);
        QVERIFY2(!scorecard.isNull() && scorecard.left() > page.debriefChip.right(), "no unopened Scorecard chip");
        QImage image;
        for (int attempt = 0; attempt < 3 && image.isNull(); ++attempt) {
            QVERIFY(clickAt(program(), page.window, scorecard.center()));
            if (waitForFilledBox(page.window, kSelectedChip, scorecard.top(), scorecard.bottom() + 1, &image, 60, 8)
                    .isNull())
                image = QImage();
        }
        QVERIFY2(!image.isNull(), "the Scorecard chip was not selected");
        QVERIFY(xdotool(program(), { "mousemove", "--window", page.window, "--sync", "720", "600" }) == 0);

        // The soft support's record makes Core Scores, Roaming impact and
        // Healing side by side, then Vision across the grid under them. A
        // carry's (Core Scores and Rune control, two halves) or a hard
        // support's (two cards, then one across) never make three in a row
        // with one as wide under them; nor does the row of three cards
        // above the section, which the section's heading follows.
        QString seen;
        bool drawn = false;
        scrollThrough(page.window, QStringLiteral("app_pga_panels_soft_support"), [&](const QImage &grab) {
            const QList<QRect> cards = cardBoxes(grab);
            drawn = threeAboveOneAcross(cards);
            seen += QStringLiteral("[%1 cards] ").arg(cards.size());
            return drawn;
        });
        QVERIFY2(drawn, qPrintable(seen + QStringLiteral(" (grabs app_pga_panels_soft_support_*.png)")));
    }
};

QTEST_MAIN(AppPgaPanelsTest)
#include "tst_app_pga_panels.moc"
