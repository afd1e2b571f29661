/*
 * Checks that log lines written through a Qt category reach registered sinks with the line filter
 * already applied and no prefix added. The install call comes first, and each test then adds a
 * sink, logs, and removes it by id. Sinks and filter outlive a single test, so whatever a test
 * sets it also takes back.
 */
#include "core/utils/logging.h"

#include <QLoggingCategory>
#include <QTest>

Q_LOGGING_CATEGORY(lcLoggingTest, "quorvalis.test.logging")

class TestLogging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        quorvalis::logging::install();
        quorvalis::logging::setStderrEnabled(false);
    }

    void linesReachSinksFilteredAndUnprefixed()
    {
        QStringList seen;
        const auto id = quorvalis::logging::addSink([&](QtMsgType, const QString &line) { seen << line; });
        quorvalis::logging::setLineFilter(
            [](const QString &line) { return QString(line).replace(QStringLiteral("s3cr3t"), QStringLiteral("***")); });

        qCWarning(lcLoggingTest).noquote() << "[Backend] token s3cr3t refused";
        qCInfo(lcLoggingTest).noquote() << "[main] started";

        QCOMPARE(seen, (QStringList { "[Backend] token *** refused", "[main] started" }));
        QCOMPARE(quorvalis::logging::filtered(QStringLiteral("a s3cr3t")), QStringLiteral("a ***"));

        // The sink holds a reference to the local list, so it must go before the list does.
        quorvalis::logging::removeSink(id);
        qCWarning(lcLoggingTest) << "after removal";
        QCOMPARE(seen.size(), 2);
        quorvalis::logging::setLineFilter({});
    }

    void aSinkThatLogsDoesNotRecurse()
    {
        int calls = 0;
        const auto id = quorvalis::logging::addSink([&](QtMsgType, const QString &) {
            ++calls;
            // Delivered back to the sink, this line would raise the count past one.
            qCWarning(lcLoggingTest) << "from inside a sink";
        });
        qCWarning(lcLoggingTest) << "outer";
        QCOMPARE(calls, 1);
        quorvalis::logging::removeSink(id);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
