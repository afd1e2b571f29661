// The bundled engine as the lesson viewer's runtime: always present, with
// the engine's own version, and an install that is the injected operation.

#include "core/network/http_transport.h"
#include "core/services/web_runtime/web_engine_runtime.h"
#include "support/wait_for.h"

#include <QRegularExpression>
#include <QTest>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

using namespace quorvalis;

class TstWebEngineRuntime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsTheBundledChromiumVersion()
    {
        WebEngineRuntime runtime({});
        const std::optional<QString> version = runtime.availableVersion();
        QVERIFY(version.has_value());
        QCOMPARE(*version, QString::fromLatin1(qWebEngineChromiumVersion()));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(*version).hasMatch(),
            qPrintable(*version));
    }

    // What the application makes: present, never asked to install (that
    // would reach the vendor's host).
    void theApplicationsRuntimeIsPresent()
    {
        const std::unique_ptr<WebRuntime> runtime = makeWebEngineRuntime(threadNetworkManager());
        QCOMPARE(runtime->availableVersion(), std::optional<QString>(QString::fromLatin1(qWebEngineChromiumVersion())));
    }

    void installRunsTheInjectedOperation()
    {
        int calls = 0;
        WebEngineRuntime runtime([&calls]() -> QCoro::Task<WebRuntimeInstallResult> {
            ++calls;
            co_return WebRuntimeInstallResult::failure(QStringLiteral("installer exit 1"));
        });
        const WebRuntimeInstallResult result = test::waitFor(runtime.install());
        QCOMPARE(calls, 1);
        QCOMPARE(result.error, std::optional<QString>(QStringLiteral("installer exit 1")));

        WebEngineRuntime without({});
        QVERIFY(!test::waitFor(without.install()).ok());
    }
};

QTEST_GUILESS_MAIN(TstWebEngineRuntime)
#include "tst_web_engine_runtime.moc"
