// The coach's start-up output as the one status line the player sees.

#include "presentation/providers/goal_setting_provider.h"

#include <QTest>

using namespace quorvalis;

class TestCoachStatusLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void friendlyStatus_data()
    {
        // Each row holds the raw output, whether a new status comes out of it, and its text. Where
        // "changes" is false the status column is not compared.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<QString>("status");
        QTest::addRow("user message") << "UIMSG -   Loading voices  " << true << "Loading voices";
        // The user prefix is handled before the INFO rule; otherwise the result would be "x".
        QTest::addRow("user message taken as it is") << "UIMSG -    INFO - x" << true << "INFO - x";
        QTest::addRow("user prefix and blanks") << "UIMSG -    " << false << "";
        QTest::addRow("voice warm-up only") << "[KOKORO-PREGEN] 12/40\n[BUFFER] filled" << false << "";
        // Input may hold several lines. The warm-up line is dropped first, and the INFO rule then
        // takes the text after "INFO - " in the line that remains.
        QTest::addRow("warm-up lines dropped, the rest mapped")
            << "[KOKORO] Cached in 3ms\n2026-12-26 10:00:01 | INFO - Loading hero data" << true << "Loading hero data";
        // Both rules match this line. The INFO rule alone would have given "TTS started on cpu".
        QTest::addRow("first rule beats INFO")
            << "12:00 INFO - TTS started on cpu" << true << "Initializing voice engine...";
        QTest::addRow("prompts") << "PromptManager loaded 12 prompts" << true << "Loading AI prompts...";
        QTest::addRow("analyzer") << "DotaAnalyzer initialized" << true << "Setting up Dota analyzer...";
        QTest::addRow("server up") << "INFO:     Application startup complete." << true << "Almost ready...";
        QTest::addRow("server process") << "INFO:     Started server process [42]" << true << "Almost ready...";
        QTest::addRow("waiting") << "INFO:     Waiting for application startup." << true << "Starting server...";
        // The INFO rule wants "INFO - ", so a colon after the word yields no status unless another
        // rule knows the text, as in the server rows above.
        QTest::addRow("INFO without the dash form") << "INFO: nothing to see" << false << "";
        QTest::addRow("INFO stops at the line break") << "INFO - first\nsecond" << true << "first";
        QTest::addRow("lower-case info is not INFO") << "info - quiet" << false << "";
        QTest::addRow("anything else") << "Traceback (most recent call last):" << false << "";
        QTest::addRow("empty") << "" << false << "";
    }
    void friendlyStatus()
    {
        QFETCH(QString, line);
        QFETCH(bool, changes);
        QFETCH(QString, status);
        const std::optional<QString> result = GoalSettingProvider::friendlyBackendStatus(line);
        // Compared first, since a mismatch ends the test here and the optional is read only when
        // it holds a value.
        QCOMPARE(result.has_value(), changes);
        if (changes)
            QCOMPARE(*result, status);
    }
};

QTEST_GUILESS_MAIN(TestCoachStatusLine)
#include "tst_coach_status_line.moc"
