// The real binary, signed in, opened on the first of five adjacent matches
// of the sample player's history (a carry, a mid, an offlaner, a soft
// support recorded as "pos 4" and a hard support) and stepped to each next
// one with Next: each opens on its Debrief, its Scorecard chip (found in a
// window grab, clicked with xdotool) shows the scorecard, and the page,
// scrolled to its end with the mouse wheel, ends with the role's three
// filled phase panels. The fake backend serves the sample analyses and sees
// one request for each match. Runs under run_with_keyring.sh (private HOME
// and keyring) on its own X display, the window at 1440 x 900 (UI zoom
// 0.9); grabs go to build/screenshots.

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
#include <QHash>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr auto kSteamId = "76561198000000042";
// The page scrolls under the match bar; what is above it never moves.
constexpr int kContentTop = 222;
// The analysis page's tab chips: the selected one, and a scorecard not
// opened yet; the match bar's step button beside them, and their gap.
constexpr QRgb kSelectedChip = 0xFF3D8BFF;
constexpr QRgb kUnopenedScorecardChip = 0xFF102036;
constexpr int kStepButtonWidth = 148;
constexpr int kChipGap = 12;
// A phase panel spans the section's width; a phase without data draws a
// box of its kicker and one line, some 65 px high on screen, while a filled
// panel is at least one row of cards under its header, over 170 px even
// with most of its figures missing.
constexpr int kPanelMinWidth = 1000;
constexpr int kFilledMinHeight = 120;
// Two sightings of one panel edge on grabs of different scroll offsets.
constexpr int kSameEdge = 6;

struct RoleMatch
{
    const char *match;
    const char *role;
};
// Adjacent in the history, newest first: Next steps down this list.
constexpr RoleMatch kRoleMatches[] = {
    { "8099952486", "carry" },
    { "8099944567", "mid" },
    { "8099936648", "offlane" },
    { "8099928729", "soft_support" },
    { "8099920810", "hard_support" },
};

// A row's look, sampled every 8 px in grey, to find how far the page moved
// between two grabs.
QList<int> rowLook(const QImage &image, int y)
{
    QList<int> look;
    for (int x = 0; x < image.width(); x += 8)
        look << qGray(image.pixel(x, y));
    return look;
}

// How many pixels the page moved up from `before` to `after`: the shift
// that lines the rows of `after` up best with those of `before` (an
// overlap of at least 120 rows; a fractional scroll leaves the best one a
// pixel off at most).
int scrolledBy(const QImage &before, const QImage &after)
{
    const int h = std::min(before.height(), after.height());
    QList<QList<int>> was;
    QList<QList<int>> now;
    for (int y = kContentTop; y < h; ++y) {
        was << rowLook(before, y);
        now << rowLook(after, y);
    }
    const int rows = int(was.size());
    int best = 0;
    double bestCost = std::numeric_limits<double>::max();
    for (int shift = 0; shift <= rows - 120; ++shift) {
        qint64 cost = 0;
        for (int y = 0; y + shift < rows; ++y)
            for (qsizetype i = 0; i < now[y].size(); ++i)
                cost += std::abs(now[y][i] - was[y + shift][i]);
        const double mean = double(cost) / (rows - shift);
        if (mean < bestCost) {
            bestCost = mean;
            best = shift;
        }
    }
    return best;
}

// The panels' edges seen so far, in page rows (the first grab's top is 0).
struct PanelEdges
{
    QList<int> tops;
    QList<int> bottoms;

    static void add(QList<int> &edges, int y)
    {
        for (const int seen : edges)
            if (std::abs(seen - y) <= kSameEdge)
                return;
        edges << y;
    }

    // A phase panel's fill, the surface colour, wraps its blocks within its
    // padding, so it is one part at least as wide as the section; its top
    // or bottom counts where the grab shows it whole.
    void look(const QImage &image, int pageOffset)
    {
        const QRgb surface = AppColors::surface.rgb();
        for (const GrabPart &part :
            partsOf(image, kContentTop, [&](int x, int y) { return image.pixel(x, y) == surface; })) {
            if (part.box.width() < kPanelMinWidth)
                continue;
            if (part.box.top() > kContentTop)
                add(tops, pageOffset + part.box.top());
            if (part.box.bottom() < image.height() - 1)
                add(bottoms, pageOffset + part.box.bottom());
        }
    }

    // Each panel's height, top to bottom; -1 for one whose bottom was not
    // seen.
    QList<int> heights() const
    {
        QList<int> sortedTops = tops;
        std::sort(sortedTops.begin(), sortedTops.end());
        QList<int> out;
        for (qsizetype i = 0; i < sortedTops.size(); ++i) {
            const int next = i + 1 < sortedTops.size() ? sortedTops[i + 1] : std::numeric_limits<int>::max();
            int bottom = -1;
            for (const int b : bottoms)
                if (b > sortedTops[i] && b < next && (bottom < 0 || b < bottom))
                    bottom = b;
            out << (bottom < 0 ? -1 : bottom - sortedTops[i]);
        }
        return out;
    }
};

QString describe(const QList<int> &heights)
{
    QStringList parts;
    for (const int h : heights)
        parts << QString::number(h);
    return parts.join(u',');
}

} // namespace

class AppPhaseViewsTest : public QObject
{
    Q_OBJECT

    QString program() const { return QStringLiteral(XDOTOOL_PROGRAM); }

    // Scrolls the page from its top to its end, two wheel notches a step,
    // grabbing as it goes (saved as `name`_<step>); the phase panels' heights
    // in page order.
    QList<int> panelHeightsToTheEnd(const QString &window, const QString &name)
    {
        for (int notch = 0; notch < 40; ++notch)
            xdotool(program(), { "click", "4" });
        PanelEdges edges;
        QImage previous;
        int offset = 0;
        for (int step = 0; step < 60; ++step) {
            const QImage image = settledGrab(window);
            image.save(pageShotPath(name + QStringLiteral("_%1").arg(step)));
            if (image == previous)
                break;
            if (!previous.isNull())
                offset += scrolledBy(previous, image);
            edges.look(image, offset);
            previous = image;
            xdotool(program(), { "click", "5" });
            xdotool(program(), { "click", "5" });
        }
        return edges.heights();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
    }

    void eachRoleMatchEndsWithThreeFilledPanels()
    {
        TempDir dir;
        const std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(dir.path());
        QVERIFY(backend);
        const QString token = QStringLiteral("phase-views-e2e-token-5");
        QVERIFY(seedSignedInAccount(backend->baseUrl(), token));
        const KeyringSession session(QString::fromLatin1(kSteamId), token);
        if (session.keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(session.saved());
        PgaRole *pga = backend->role<PgaRole>();
        QVERIFY(pga);
        QVERIFY(pga->serveFolder(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/sample")));

        SignedInShell shell;
        QVERIFY(prepareSignedInShell(shell, dir.path(), backend->baseUrl(), QString::fromLatin1(kSteamId)));
        QProcessEnvironment extra = shell.extra;
        extra.insert(QStringLiteral("QUORVALIS_OPEN_LOCATION_FOR_TESTING"),
            QStringLiteral("/postgame-game-analysis/") + QString::fromLatin1(kRoleMatches[0].match));
        extra.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false\nquorvalis.pga*.debug=true"));
        AppProcess app(shell.support, {}, extra);

        const auto requestsFor = [&](const QString &match) {
            const QByteArray path = "/stats-api-dev/player/" + QByteArray(kSteamId) + "/pga/" + match.toUtf8();
            int count = 0;
            for (const PgaRole::Request &request : pga->requests())
                count += request.rawPath == path;
            return count;
        };

        QString window;
        QRect firstDebrief;
        // Each match's requests once its panels showed.
        QHash<QString, int> askedWhenShown;
        for (const RoleMatch &entry : kRoleMatches) {
            const QString match = QString::fromLatin1(entry.match);
            const QString role = QString::fromLatin1(entry.role);
            QVERIFY2(app.waitForLine(QStringLiteral("[PGA] PGA data received for match ") + match, kCoachReadyLimitMs),
                qPrintable(role + QStringLiteral(": no data; ") + app.log().right(3000)));
            if (window.isEmpty()) {
                window = windowOf(program(), app.pid());
                QVERIFY(!window.isEmpty());
                xdotool(program(), { "windowfocus", "--sync", window });
            }

            // The match opens on its Debrief (the first once the main
            // layout's gate opens after the coach's set-up), the scorecard
            // not opened beside it, even when the match before it was left
            // on its scorecard.
            QImage image;
            QRect debrief;
            QDeadlineTimer shown(firstDebrief.isNull() ? kCoachReadyLimitMs : 30000);
            const auto onDebrief = [&] {
                return !debrief.isNull()
                    && (firstDebrief.isNull() || std::abs(debrief.left() - firstDebrief.left()) <= 2);
            };
            while (!onDebrief() && !shown.hasExpired()) {
                debrief = waitForFilledBox(window, kSelectedChip, 120, 400, &image, 60, 16);
                if (!onDebrief())
                    QTest::qWait(250);
            }
            image.save(pageShotPath(QStringLiteral("app_phase_views_") + role + QStringLiteral("_debrief")));
            QVERIFY2(!debrief.isNull(), qPrintable(role + QStringLiteral(": no selected tab chip")));
            if (firstDebrief.isNull())
                firstDebrief = debrief;
            QVERIFY2(std::abs(debrief.left() - firstDebrief.left()) <= 2,
                qPrintable(role + QStringLiteral(": the selected chip is not the Debrief")));
            const QRect scorecard
                = filledBox(image, kUnopenedScorecardChip, debrief.top() - 4, debrief.bottom() + 5, 60, 8);
            QVERIFY2(!scorecard.isNull() && scorecard.left() > debrief.right(),
                qPrintable(role + QStringLiteral(": no unopened Scorecard chip")));

            QImage selected;
            for (int attempt = 0; attempt < 3 && selected.isNull(); ++attempt) {
                QVERIFY(clickAt(program(), window, scorecard.center()));
                if (waitForFilledBox(window, kSelectedChip, scorecard.top(), scorecard.bottom() + 1, &selected, 60, 8)
                        .isNull())
                    selected = QImage();
            }
            QVERIFY2(!selected.isNull(), qPrintable(role + QStringLiteral(": the Scorecard chip was not selected")));
            // The wheel scrolls what is under the pointer: the page's middle.
            QCOMPARE(xdotool(program(), { "mousemove", "--window", window, "--sync", "720", "600" }), 0);

            // The section ends the page: its last three panels, one per
            // phase, each filled with the role's blocks.
            const QList<int> heights = panelHeightsToTheEnd(window, QStringLiteral("app_phase_views_") + role);
            const QByteArray seen = (role + QStringLiteral(": panel heights ") + describe(heights)
                + QStringLiteral(" (grabs app_phase_views_") + role + QStringLiteral("_*.png)"))
                                        .toLocal8Bit();
            qInfo("%s", seen.constData());
            QVERIFY2(heights.size() >= 3, seen);
            for (qsizetype i = heights.size() - 3; i < heights.size(); ++i)
                QVERIFY2(heights[i] >= kFilledMinHeight, seen);

            // Once by the page, and at most once more by the profile tab's
            // chart, which asks for its trend's analyses when the app opens.
            const int asked = requestsFor(match);
            QVERIFY2(asked >= 1 && asked <= 2, qPrintable(role + QStringLiteral(": asked ") + QString::number(asked)));
            askedWhenShown.insert(match, asked);

            if (&entry == &kRoleMatches[std::size(kRoleMatches) - 1])
                break;
            // Next: the next-older match in place of this one.
            const QString next = QString::fromLatin1((&entry + 1)->match);
            QVERIFY(clickAt(program(), window,
                QPoint(scorecard.right() + kChipGap + kStepButtonWidth / 2, scorecard.center().y())));
            QVERIFY2(app.waitForLine(QStringLiteral("[Router] location: /postgame-game-analysis/") + next, 20000),
                qPrintable(role + QStringLiteral(": Next did not open ") + next));
        }
        // Stepping on asked for none of the matches shown before again.
        for (const RoleMatch &entry : kRoleMatches)
            QCOMPARE(
                requestsFor(QString::fromLatin1(entry.match)), askedWhenShown.value(QString::fromLatin1(entry.match)));
        app.end();
    }
};

QTEST_MAIN(AppPhaseViewsTest)
#include "tst_app_phase_views.moc"
