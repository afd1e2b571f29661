#include "core/services/game_launcher.h"

#include <QTest>

#include <stdexcept>

using namespace quorvalis;

namespace {

struct Scenario
{
    std::optional<bool> processTable; // nothing: the table cannot be read
    std::optional<QString> tasklistOut; // nothing: tasklist times out
    bool linkAccepted = true;
    QStringList commands;
    int linkOpens = 0;

    GameLauncher launcher()
    {
        return GameLauncher({
            [this](const QString &image, std::chrono::milliseconds maxAge) {
                Q_ASSERT(image == QLatin1String("steam.exe") && maxAge.count() == 0);
                return processTable;
            },
            [this](QString exe, QStringList args, std::chrono::milliseconds) -> QCoro::Task<GameLauncher::HiddenRun> {
                commands << (QStringList { exe } + args).join(u'|');
                if (exe == QLatin1String("tasklist") && !tasklistOut)
                    throw std::runtime_error("timed out after 30s");
                co_return GameLauncher::HiddenRun { 0, tasklistOut.value_or(QString()) };
            },
            [this](QUrl link) -> QCoro::Task<bool> {
                Q_ASSERT(link.toString() == QLatin1String("steam://rungameid/570"));
                ++linkOpens;
                co_return linkAccepted;
            },
        });
    }

    // Returns the failure text, empty when the launch went ahead.
    QString launch()
    {
        QString error = QStringLiteral("unfinished");
        GameLauncher l = launcher();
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
    void steamRunningOpensTheLinkOnce()
    {
        Scenario s;
        s.processTable = true;
        QCOMPARE(s.launch(), QString());
        QCOMPARE(s.linkOpens, 1);
        QVERIFY(s.commands.isEmpty());
    }

    void refusedLinkFallsBackToStart()
    {
        Scenario s;
        s.processTable = true;
        s.linkAccepted = false;
        QCOMPARE(s.launch(), QString());
        QCOMPARE(s.commands, QStringList({ "cmd|/c|start||steam://rungameid/570" }));
    }

    void steamNotRunning()
    {
        Scenario s;
        s.processTable = false;
        QCOMPARE(s.launch(), QStringLiteral("Steam is not running. Please start Steam first."));
        QCOMPARE(s.linkOpens, 0);
    }

    void unreadableTableAsksTasklist()
    {
        Scenario s;
        s.tasklistOut = QStringLiteral("INFO: No tasks are running which match the specified criteria.");
        QCOMPARE(s.launch(), QStringLiteral("Steam is not running. Please start Steam first."));
        QCOMPARE(s.commands, QStringList({ "tasklist|/FI|IMAGENAME eq steam.exe|/NH" }));

        Scenario found;
        found.tasklistOut = QStringLiteral("Steam.exe    4242 Console    1   120,000 K");
        QCOMPARE(found.launch(), QString());
    }

    void tasklistTimeoutCountsAsRunning()
    {
        Scenario s;
        QCOMPARE(s.launch(), QString());
        QCOMPARE(s.linkOpens, 1);
    }
};

QTEST_GUILESS_MAIN(TestGameLauncher)
#include "tst_game_launcher.moc"
