// The real binary's first screen, seen from outside: no lesson is open, so
// none of the web engine is mapped into the process, and the QML of the
// first screen starts without a warning (binding loops, anchor loops, any
// "file.qml:line:column:" message the engine prints).

#include "app_process.h"
#include "loopback_hosts.h"
#include "process_maps.h"
#include "support/fake_backend/fake_backend.h"
#include "support/temp_dir.h"

#include <QRegularExpression>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

const QString kFirstFrame = QStringLiteral("mark first_frame");
const QString kSignInScreen = QStringLiteral("[Router] location: /login");

// The lines of `log` that the QML engine printed as warnings.
QStringList qmlWarnings(const QString &log)
{
    static const QRegularExpression warning(
        QStringLiteral(R"(\.qml:\d+(:\d+)?: |Binding loop detected|anchor loop detected|^QML \w)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList lines;
    for (const QString &line : log.split(u'\n')) {
        if (warning.match(line).hasMatch())
            lines << line;
    }
    return lines;
}

} // namespace

class AppFirstScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstScreenWithoutWebEngineOrQmlWarnings()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(displayMissing());
        auto backend = FakeBackend::withAllRoles(FakeBackend::defaultFixturesDir());
        QVERIFY(backend->listen() != 0);
        TempDir dir;
        const QString envFile = dir.path() + QStringLiteral("/hosts.env");
        QVERIFY(writeLoopbackHostsEnv(envFile, backend->baseUrl()));
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("QUORVALIS_ENV_FILE"), envFile);
        // The first-frame mark is a debug line.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;quorvalis.perf.debug=true"));
        AppProcess app(dir.path() + QStringLiteral("/support"), {}, env);
        QVERIFY2(app.waitForLine(kFirstFrame, 60000), qPrintable(app.log()));
        QVERIFY2(app.waitForLine(kSignInScreen), qPrintable(app.log()));
        // Late bindings of the first screen settle within its first frames.
        QTest::qWait(1000);
        QVERIFY2(app.process().state() == QProcess::Running, qPrintable(app.log()));

        // The reading itself works: the process's Qt Quick is there.
        QVERIFY(!mappedFiles(app.pid(), QStringLiteral("libQt6Quick.so")).isEmpty());
        // Both findings at once, so a failure shows all of them.
        const QStringList engine = mappedFiles(app.pid(), QStringLiteral("libQt6WebEngine"));
        const QStringList warnings = qmlWarnings(app.log());
        QVERIFY2(engine.isEmpty() && warnings.isEmpty(),
            qPrintable(QStringLiteral("mapped:\n") + engine.join(u'\n') + QStringLiteral("\nQML warnings:\n")
                + warnings.join(u'\n')));
        app.end();
    }
};

QTEST_GUILESS_MAIN(AppFirstScreenTest)
#include "tst_app_first_screen.moc"
