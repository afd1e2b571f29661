/*
 * Runs the game launcher against a fake platform and checks what the caller is told, how often the
 * Steam link is opened and which commands are run. A Scenario holds the fake's answers and its
 * records; its launcher() wires both into callbacks, and launch() turns the outcome into a text
 * that the tests compare. The process table is asked first, then tasklist where the table gives no
 * answer on Windows, and the link comes last. Answers must therefore be set before launch() and
 * records read after it.
 */
#include "core/services/game/game_launcher.h"

#include <QTest>

#include <stdexcept>

using namespace quorvalis;

// QTest columns and QFETCH carry values through the meta-type system, so both types have to be
// declared to it, at global scope and before their first use.
Q_DECLARE_METATYPE(GameLauncher::Os)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The callbacks capture this, so a Scenario must stay in place for as long as a launcher made from
// it is in use. The defaults describe Windows with an unreadable table and a tasklist that times
// out.
struct Scenario
{
    GameLauncher::Os os = GameLauncher::Os::windows;
    std::optional<bool> processTable; // nothing: the table cannot be read
    std::optional<QString> tasklistOut; // nothing: tasklist times out
    bool linkAccepted = true;
    bool linkThrows = false;
    QStringList commands;
    QStringList imagesAsked;
    int linkOpens = 0;

    GameLauncher launcher()
    {
        GameLauncher::Platform platform;
        platform.os = os;
        platform.isProcessRunning = [this](const QString &image, std::chrono::milliseconds maxAge) {
            imagesAsked << image;
            // A launch has to ask for a fresh answer: a maximum age of zero rules out a cached
            // one.
            Q_ASSERT(maxAge.count() == 0);
            return processTable;
        };
        platform.runHidden
            = [this](QString exe, QStringList args, std::chrono::milliseconds) -> QCoro::Task<GameLauncher::HiddenRun> {
            commands << (QStringList { exe } + args).join(u'|');
            if (exe == QLatin1String("tasklist") && !tasklistOut)
                throw std::runtime_error("timed out after 30s");
            // Commands other than tasklist get here even when tasklistOut is unset, and end with
            // exit code 0 and empty output.
            co_return GameLauncher::HiddenRun { 0, tasklistOut.value_or(QString()) };
        };
        platform.openExternal = [this](QUrl link) -> QCoro::Task<bool> {
            Q_ASSERT(link.toString() == QLatin1String("steam://rungameid/570"));
            // Counted before the throw, so an opener that fails still counts as one attempt.
            ++linkOpens;
            if (linkThrows)
                throw std::runtime_error("no handler for steam:");
            co_return linkAccepted;
        };
        return GameLauncher(std::move(platform));
    }

    // Returns the failure text, empty when the launch went ahead.
    QString launch()
    {
        // Stays in place unless the coroutine reaches its end or its catch block, so a launch that
        // stalls cannot pass for a success, which is the empty text.
        QString error = QStringLiteral("unfinished");
        GameLauncher l = launcher();
        // The references are passed as parameters, not captured: the closure is a temporary that
        // dies with this statement, while parameters live in the coroutine's frame. No event loop
        // turns here, so the launch must finish without waiting; the fakes never suspend.
        [](GameLauncher &l, QString &error) -> QCoro::Task<> {
            try {
                co_await l.launch();
                error.clear();
            } catch (const std::exception &e) {
                error = QString::fromUtf8(e.what());
            }
        }(l, error);
        return error;
    }
};

} // namespace

class TestGameLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every way a launch ends, on both platforms: what the caller is told,
    // how often the link was opened and which commands ran.
    void launchOutcomes_data()
    {
        using Os = GameLauncher::Os;
        QTest::addColumn<Os>("os");
        QTest::addColumn<std::optional<bool>>("processTable");
        QTest::addColumn<QString>("tasklist");
        QTest::addColumn<bool>("linkAccepted");
        QTest::addColumn<bool>("linkThrows");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("linkOpens");
        QTest::addColumn<QStringList>("commands");
        const QString notRunning = QStringLiteral("Steam is not running. Please start Steam first.");
        const QString refused = QStringLiteral("The system refused to open the Steam link");
        // Holds no value, which stands for a table that cannot be read.
        const std::optional<bool> unreadable;
        QTest::addRow("windows: running, link opened")
            << Os::windows << std::optional(true) << "" << true << false << "" << 1 << QStringList();
        // A refusal is a false result, not an exception. On Windows the shell's start command then
        // takes over and the caller sees success; its empty argument fills the place where start
        // expects a window title.
        QTest::addRow("windows: refused link falls back to start")
            << Os::windows << std::optional(true) << "" << false << false << "" << 1
            << QStringList { "cmd|/c|start||steam://rungameid/570" };
        // Zero link opens shows that the running check comes before the link and ends the launch.
        QTest::addRow("windows: not running")
            << Os::windows << std::optional(false) << "" << true << false << notRunning << 0 << QStringList();
        // An opener that throws is treated differently from one that refuses: the exception's text
        // reaches the caller unchanged and no start command follows, even on Windows.
        QTest::addRow("windows: opener fails") << Os::windows << std::optional(true) << "" << true << true
                                               << "no handler for steam:" << 1 << QStringList();
        QTest::addRow("linux: running, link opened")
            << Os::linux << std::optional(true) << "" << true << false << "" << 1 << QStringList();
        QTest::addRow("linux: refused link is the failure, no shell")
            << Os::linux << std::optional(true) << "" << false << false << refused << 1 << QStringList();
        QTest::addRow("linux: not running")
            << Os::linux << std::optional(false) << "" << true << false << notRunning << 0 << QStringList();
        QTest::addRow("linux: unreadable table counts as running, no tasklist")
            << Os::linux << unreadable << "" << true << false << "" << 1 << QStringList();
        QTest::addRow("linux: opener fails")
            << Os::linux << std::optional(true) << "" << true << true << "no handler for steam:" << 1 << QStringList();
    }
    void launchOutcomes()
    {
        QFETCH(GameLauncher::Os, os);
        QFETCH(std::optional<bool>, processTable);
        QFETCH(bool, linkAccepted);
        QFETCH(bool, linkThrows);
        QFETCH(QString, error);
        QFETCH(int, linkOpens);
        QFETCH(QStringList, commands);
        // tasklistOut stays unset; were tasklist run by mistake, it would show up in the commands
        // and fail the comparison.
        Scenario s;
        s.os = os;
        s.processTable = processTable;
        s.linkAccepted = linkAccepted;
        s.linkThrows = linkThrows;
        QCOMPARE(s.launch(), error);
        QCOMPARE(s.linkOpens, linkOpens);
        QCOMPARE(s.commands, commands);
        // Comparing the whole list also proves that the table was asked exactly once, under the
        // name that fits the platform.
        QCOMPARE(s.imagesAsked,
            QStringList { os == GameLauncher::Os::windows ? QStringLiteral("steam.exe") : QStringLiteral("steam") });
    }

    void unreadableTableAsksTasklistOnWindows()
    {
        // The defaults already give Windows and an unreadable table, so only tasklist's output
        // needs setting.
        Scenario s;
        s.tasklistOut = QStringLiteral("INFO: No tasks are running which match the specified criteria.");
        QCOMPARE(s.launch(), QStringLiteral("Steam is not running. Please start Steam first."));
        QCOMPARE(s.commands, QStringList({ "tasklist|/FI|IMAGENAME eq steam.exe|/NH" }));

        Scenario found;
        // The listing spells the name with a capital S while the filter asks for steam.exe; it has
        // to count as running all the same.
        found.tasklistOut = QStringLiteral("Steam.exe    4242 Console    1   120,000 K");
        QCOMPARE(found.launch(), QString());
    }

    void tasklistTimeoutCountsAsRunning()
    {
        // With the defaults the table is unreadable and tasklist throws. That exception must not
        // reach the caller: lacking any answer, the launcher goes on to open the link.
        Scenario s;
        QCOMPARE(s.launch(), QString());
        QCOMPARE(s.linkOpens, 1);
    }
};

QTEST_GUILESS_MAIN(TestGameLauncher)
#include "tst_game_launcher.moc"
