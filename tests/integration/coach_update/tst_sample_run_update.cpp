// scripts/run's local sample setup as a player sees it: on a fresh sample
// folder it installs the fake coach at 1.8.3, its fake backend offers 1.9.0,
// and the running application updates to it unattended, keeping 1.8.3 as the
// previous bundle; the coach's scripted session then ends on "/session" with
// the sample backend's summary. The script is run as a user runs it (without
// its build step), over a session an earlier run left (the keyring, the fake
// backend's state file, consent and the game integration set up), and ended
// by its pid; nothing it started may outlive it. Runs under
// run_with_keyring.sh on an X display.

#include "core/services/coach/delivery/coach_bundle_layout.h"
#include "core/services/coach/delivery/coach_bundle_swap.h"
#include "integration/coach_update/sample_run_processes.h"
#include "integration/startup/saved_session.h"
#include "integration/startup/signed_in_seed.h"
#include "support/required_environment.h"
#include "support/temp_dir.h"
#include "support/test_harness_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <optional>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

constexpr int kUpdateLimitMs = 240000;
constexpr int kScriptEndLimitMs = 60000;
const QString kSampleSteamId = QStringLiteral("76561198000000042");
const QString kSampleToken = QStringLiteral("sample-api-token");

// Processes running the executable at `path`.
QList<qint64> processesRunning(const QString &path)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (QFile::symLinkTarget(QStringLiteral("/proc/") + entry + QStringLiteral("/exe")) == path)
            found.append(entry.toLongLong());
    }
    return found;
}

} // namespace

class SampleRunUpdateTest : public QObject
{
    Q_OBJECT

    TempDir m_dir;
    QProcess m_script;
    QString m_output;
    std::optional<KeyringSession> m_session;

    QString sampleDir() const { return m_dir.filePath(QStringLiteral("sample")); }
    CoachSwapPaths paths() const
    {
        return CoachSwapPaths::forPlatform(
            CoachBundleLayout(sampleDir() + QStringLiteral("/support")).installDirectoryPath());
    }
    const QString &output()
    {
        m_output += QString::fromUtf8(m_script.readAll());
        return m_output;
    }
    // The run's whole output when a wait failed (a failure message is cut
    // short); nothing when it held.
    const char *dumpedUnless(bool held)
    {
        if (held)
            return "";
        qWarning().noquote() << output();
        return "see the sample run's output above";
    }

    // The script by its pid, as a terminal's Ctrl+C or a logout would; then
    // whatever it left running, by pid.
    QList<qint64> endScript()
    {
        if (m_script.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_script.processId()), SIGTERM);
            if (!m_script.waitForFinished(kScriptEndLimitMs)) {
                m_script.kill();
                m_script.waitForFinished(5000);
            }
        }
        QList<qint64> left;
        if (!QTest::qWaitFor([&] { return (left = processesNaming(sampleDir())).isEmpty(); }, 5000))
            qWarning("processes of the sample run outlived it");
        for (qint64 pid : std::as_const(left))
            ::kill(pid_t(pid), SIGKILL);
        return left;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing());
        // The sample player's session, as a sign-in of an earlier run left it;
        // the script issues its token on the fake backend at every start.
        QVERIFY(m_session.emplace(kSampleSteamId, kSampleToken).saved());
        // The fake backend's state: the token it issued, the account and
        // its consent at the current legal versions.
        QDir().mkpath(sampleDir() + QStringLiteral("/support"));
        QFile state(sampleDir() + QStringLiteral("/fake_backend_state.json"));
        QVERIFY(state.open(QIODevice::WriteOnly));
        state.write(R"({"issued_tokens":["sample-api-token"],"registered":["76561198000000042"],)"
                    R"("records":{"sample-api-token":[{"telemetry_consent":false,"terms_of_use_version":"v1.0",)"
                    R"("privacy_policy_version":"v1.0","consent_method":"clickwrap_checkbox","_doc_id":"rec-1"}]},)"
                    R"("next_record_id":2})");
        state.close();
        // The app's own records.
        QVERIFY(seedSignedInSupport(sampleDir() + QStringLiteral("/support"), kSampleSteamId,
            m_dir.filePath(QStringLiteral("gamestate_integration_quorvalis.cfg"))));
    }

    void cleanupTestCase()
    {
        endScript();
        m_session.reset();
    }

    void installedCoachIsUpdatedAndTheSessionEndsOnTheSummary()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QUORVALIS_ENV_FILE"));
        env.insert(QStringLiteral("QUORVALIS_RUN_SKIP_BUILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("QUORVALIS_BUILD_DIR"), QStringLiteral(QUORVALIS_BUILD_DIR));
        env.insert(QStringLiteral("QUORVALIS_SAMPLE_DIR"), sampleDir());
        // Other tests' coaches on this machine are not this app's leftovers.
        markTestHarness(env);
        m_script.setProcessEnvironment(env);
        m_script.setProcessChannelMode(QProcess::MergedChannels);
        m_script.start(QStringLiteral("bash"), { QStringLiteral(QUORVALIS_SOURCE_DIR "/scripts/run") });
        QVERIFY(m_script.waitForStarted(5000));

        QElapsedTimer timer;
        timer.start();
        const auto updated = [&] {
            return readBundledCoachVersion(paths().current) == std::optional(QStringLiteral("1.9.0"))
                && readBundledCoachVersion(paths().previous) == std::optional(QStringLiteral("1.8.3"))
                && output().contains(QStringLiteral("[CoachUpdater] install completed — now on 1.9.0"));
        };
        while (!updated() && m_script.state() != QProcess::NotRunning && timer.elapsed() < kUpdateLimitMs)
            QTest::qWait(200);
        const bool done = updated();
        QVERIFY2(done, dumpedUnless(done));
        QVERIFY(output().contains(QStringLiteral("installed the fake coach 1.8.3 in the sample support folder")));
        // The updated coach is the one the application runs: a process's
        // executable link follows its file, so a 1.8.3 still running would
        // name the previous bundle.
        const QString executable = paths().current + QStringLiteral("/Quorvalis Coach/Quorvalis Coach.exe");
        const bool runs = QTest::qWaitFor([&] { return !processesRunning(executable).isEmpty(); }, 60000);
        QVERIFY2(runs, dumpedUnless(runs));
        QVERIFY(!QFileInfo::exists(paths().staging));

        // The scripted session: its end is summarised by the sample backend
        // and opens the session screen.
        for (const QString &line : { QStringLiteral("[SessionEnd] Session ended with 4 matches"),
                 QStringLiteral("[Analytics] Session analysis complete"),
                 QStringLiteral("[Router] location: /session") }) {
            const bool reached = QTest::qWaitFor([&] { return output().contains(line); }, 90000);
            QVERIFY2(reached, dumpedUnless(reached));
        }

        const QList<qint64> left = endScript();
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("left running: %1").arg(left.size())));
        QCOMPARE(m_script.exitStatus(), QProcess::NormalExit);
    }
};

QTEST_MAIN(SampleRunUpdateTest)
#include "tst_sample_run_update.moc"
