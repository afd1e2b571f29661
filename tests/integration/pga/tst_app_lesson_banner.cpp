// The real binary, signed in and opened on a carry match's analysis page,
// offers the lane lesson: the request button, clicked with xdotool, sends
// the request; the window in front polls the generating lesson until it is
// ready; the ready banner, clicked, opens the viewer, which loads the
// lesson page, and the viewer's Back returns to the page. The fake's log
// has the request, then the polls, then the page, in that order. Runs under run_with_keyring.sh (private HOME and
// keyring) on its own X display; window grabs go to build/screenshots.

#include "core/theme/app_colors.h"
#include "integration/startup/app_process.h"
#include "integration/startup/desktop_probe.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "integration/startup/window_grab.h"
#include "support/fake_backend/fake_backend.h"
#include "support/fake_backend/lessons_role.h"
#include "support/fake_backend/pga_role.h"
#include "support/temp_dir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr auto kSteamId = "76561198000000042";
const QString kMatch = QStringLiteral("8123456790");
// Two polls 10 s apart, with room for a loaded machine.
constexpr int kReadyWaitMs = 60000;

QByteArray carryDocument()
{
    QFile file(QStringLiteral(QUORVALIS_PGA_DOCUMENTS_DIR "/role_carry_finished.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The primary button's fill in the window's middle band: the app bar's own
// primary button sits above it, the banner's button inside it.
std::optional<QPoint> filledButton(const QImage &image)
{
    const QRect box = filledBox(image, AppColors::textPrimary.rgb(), image.height() / 5, image.height() * 3 / 5);
    return box.isNull() ? std::nullopt : std::optional(box.center());
}

qsizetype firstIndex(const QStringList &order, const QString &entry)
{
    return order.indexOf(entry);
}

} // namespace

class AppLessonBannerTest : public QObject
{
    Q_OBJECT

    QString m_window;

    void click(QPoint at) { clickAt(QStringLiteral(XDOTOOL_PROGRAM), m_window, at); }
    std::optional<QPoint> findButton(const QString &shot)
    {
        const QImage image = grabWindow(m_window);
        image.save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/") + shot + QStringLiteral(".png"));
        return filledButton(image);
    }

private Q_SLOTS:
    void bannerRequestsPollsAndOpensTheLesson()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(
            keyringMissing(), displayMissing(), xdotoolMissing(QStringLiteral(XDOTOOL_PROGRAM)));
        QDir().mkpath(QStringLiteral(QUORVALIS_SCREENSHOT_DIR));
        const QByteArray document = carryDocument();
        QVERIFY(!document.isEmpty());
        TempDir dir;
        const std::unique_ptr<FakeBackend> backend = backendOfferingTheFakeCoach(dir.path());
        QVERIFY(backend);
        const QString token = QStringLiteral("lesson-banner-e2e-token-1");
        QVERIFY(seedSignedInAccount(backend->baseUrl(), token));
        const KeyringSession session(QString::fromLatin1(kSteamId), token);
        if (session.keyringMissing())
            QUORVALIS_SKIP_UNAVAILABLE("the keyring daemon did not start on the private bus");
        QVERIFY(session.saved());
        PgaRole *pga = backend->role<PgaRole>();
        LessonsRole *lessons = backend->role<LessonsRole>();
        QVERIFY(pga && lessons);
        pga->setAnswer(kMatch, PgaRole::Answer::document(document));
        lessons->setAvailability(kMatch, { 200, R"({"status":"requestable","requests":{"used":0,"limit":3}})" });
        lessons->setRequestAnswer(kMatch, { 202, R"({"status":"generating","requests":{"used":1,"limit":3}})" });
        lessons->setReadyAfterPolls(kMatch, 1);

        SignedInShell shell;
        QVERIFY(prepareSignedInShell(shell, dir.path(), backend->baseUrl(), QString::fromLatin1(kSteamId)));
        QProcessEnvironment extra = shell.extra;
        extra.insert(
            QStringLiteral("QUORVALIS_OPEN_LOCATION_FOR_TESTING"), QStringLiteral("/postgame-game-analysis/") + kMatch);
        // The viewer's web engine as the lesson suite runs it.
        extra.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--no-sandbox --disable-gpu"));
        extra.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        extra.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
        extra.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false\nquorvalis.pga*.debug=true"));
        // In the sanitized build: the web engine's own teardown of the viewer
        // (its code, not ours, and not instrumented) frees with a size other
        // than it allocated, which the sanitizer would stop the app on when
        // Back leaves the viewer. Every other check stays on.
        const QString sanitizer = qEnvironmentVariable("ASAN_OPTIONS");
        extra.insert(QStringLiteral("ASAN_OPTIONS"),
            (sanitizer.isEmpty() ? QString() : sanitizer + u':') + QStringLiteral("new_delete_type_mismatch=0"));
        AppProcess app(shell.support, {}, extra);
        QVERIFY2(app.waitForLine(QStringLiteral("[PGA] PGA data received for match ") + kMatch, kCoachReadyLimitMs),
            qPrintable(app.log()));
        QTRY_VERIFY2_WITH_TIMEOUT(
            lessons->order().contains(QStringLiteral("availability ") + kMatch), qPrintable(app.log()), kAppLimitMs);
        m_window = windowOf(QStringLiteral(XDOTOOL_PROGRAM), app.pid());
        QVERIFY(!m_window.isEmpty());
        xdotool(QStringLiteral(XDOTOOL_PROGRAM), { "windowfocus", "--sync", m_window });

        // The request button, once drawn; a click that lands before the
        // window takes input is repeated (a press while busy sends nothing).
        std::optional<QPoint> button;
        QTRY_VERIFY2_WITH_TIMEOUT((button = findButton(QStringLiteral("app_lesson_banner_offer"))).has_value(),
            qPrintable(app.log()), kAppLimitMs);
        for (int attempt = 0; attempt < 5 && lessons->lessonRequests().isEmpty(); ++attempt) {
            click(*button);
            QTest::qWait(1000);
        }
        QCOMPARE(lessons->lessonRequests().size(), 1);

        // Polled while in front until ready; the ready banner's button sits
        // in the same strip, and the whole strip opens the lesson.
        QTRY_VERIFY2_WITH_TIMEOUT(lessons->order().count(QStringLiteral("availability ") + kMatch) >= 3,
            qPrintable(lessons->order().join(u'\n')), kReadyWaitMs);
        QTest::qWait(1500);
        std::optional<QPoint> review;
        QTRY_VERIFY2_WITH_TIMEOUT((review = findButton(QStringLiteral("app_lesson_banner_ready"))).has_value(),
            qPrintable(app.log()), kAppLimitMs);
        for (int attempt = 0; attempt < 3 && lessons->pageRequests(kMatch).isEmpty(); ++attempt) {
            click(*review);
            QDeadlineTimer viewer(20000);
            while (lessons->pageRequests(kMatch).isEmpty() && !viewer.hasExpired())
                QTest::qWait(100);
        }
        QVERIFY2(!lessons->pageRequests(kMatch).isEmpty(), qPrintable(app.log()));
        grabWindow(m_window).save(QStringLiteral(QUORVALIS_SCREENSHOT_DIR "/app_lesson_banner_viewer.png"));

        const QStringList order = lessons->order();
        const qsizetype requested = firstIndex(order, QStringLiteral("request ") + kMatch);
        const qsizetype page = firstIndex(order, QStringLiteral("page ") + kMatch + QStringLiteral("/visual.html"));
        QVERIFY2(requested > 0 && page > requested, qPrintable(order.join(u'\n')));
        // The polls come between: at least the generating and the ready one.
        QVERIFY2(order.mid(requested, page - requested).count(QStringLiteral("availability ") + kMatch) >= 2,
            qPrintable(order.join(u'\n')));

        // The viewer's "BACK TO PGA" (top left) returns to the match's page,
        // which loads its analysis again. A click that lands while the
        // viewer is still starting its web engine (slow in a sanitized
        // build) is repeated.
        const QString onPage = QStringLiteral("[Router] location: /postgame-game-analysis/") + kMatch;
        const qsizetype opened = app.log().count(onPage);
        for (int attempt = 0; attempt < 8 && app.log().count(onPage) <= opened; ++attempt) {
            click(QPoint(60, 50));
            QDeadlineTimer back(10000);
            while (app.log().count(onPage) <= opened && !back.hasExpired())
                QTest::qWait(100);
        }
        QVERIFY2(app.log().count(onPage) > opened, qPrintable(app.log().right(4000)));
        const QString received = QStringLiteral("[PGA] PGA data received for match ") + kMatch;
        QTRY_VERIFY2_WITH_TIMEOUT(app.log().count(received) >= 2, qPrintable(app.log().right(4000)), kAppLimitMs);
        QVERIFY(!app.log().contains(token));
        app.end();
    }
};

QTEST_MAIN(AppLessonBannerTest)
#include "tst_app_lesson_banner.moc"
