/*
 * Checks how exceptions print and when failures count as equal. Each exception is held through a
 * pointer to its base, so toString() and what() are called as a general handler would call them
 * and must agree. The other tests check that derived types are caught or cast as their base, and
 * that two failures compare by message and code whatever their class.
 */
#include "core/errors/app_exception.h"
#include "core/errors/failure.h"

#include <QSet>
#include <QTest>

#include <memory>

using namespace quorvalis;

// Lets a shared pointer to the base be a column, so one table can hold all the exception types.
Q_DECLARE_METATYPE(std::shared_ptr<quorvalis::AppException>)

class TestErrors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exceptionTexts_data()
    {
        QTest::addColumn<std::shared_ptr<AppException>>("exception");
        QTest::addColumn<QString>("text");
        const QString code = QStringLiteral("C");
        QTest::addRow("app with code") << std::make_shared<AppException>("x", code) << "AppException: x (Code: C)";
        QTest::addRow("app without code") << std::make_shared<AppException>("x") << "AppException: x";
        // The explicit cast is needed because Qt Test requires the streamed type to be exactly the
        // column's type.
        QTest::addRow("server hides code")
            << std::shared_ptr<AppException>(std::make_shared<ServerException>("x", code)) << "ServerException: x";
        QTest::addRow("timeout reads as network")
            << std::shared_ptr<AppException>(std::make_shared<TimeoutException>("x")) << "NetworkException: x";
        QTest::addRow("unauthorized reads as auth")
            << std::shared_ptr<AppException>(std::make_shared<UnauthorizedException>("x", code)) << "AuthException: x";
        // Prints under the base name and with its code, unlike the server and unauthorized rows,
        // which hide theirs.
        QTest::addRow("not found shows code") << std::shared_ptr<AppException>(
            std::make_shared<NotFoundException>("x", QStringLiteral("PLAYER_NOT_FOUND")))
                                              << "AppException: x (Code: PLAYER_NOT_FOUND)";
        QTest::addRow("cache") << std::shared_ptr<AppException>(std::make_shared<CacheException>("x"))
                               << "CacheException: x";
        QTest::addRow("validation") << std::shared_ptr<AppException>(std::make_shared<ValidationException>("x"))
                                    << "ValidationException: x";
    }
    void exceptionTexts()
    {
        QFETCH(std::shared_ptr<AppException>, exception);
        QFETCH(QString, text);
        QCOMPARE(exception->toString(), text);
        QCOMPARE(QString::fromUtf8(exception->what()), text);
    }

    void subclassesCatchAsTheirBase()
    {
        try {
            // Caught by reference as its base, the object isn't sliced and keeps its message.
            throw TimeoutException(QStringLiteral("slow"));
        } catch (const NetworkException &e) {
            QCOMPARE(e.message(), QStringLiteral("slow"));
        }
        const std::unique_ptr<Failure> failure = std::make_unique<UnauthorizedFailure>(QStringLiteral("no"));
        QVERIFY(dynamic_cast<AuthFailure *>(failure.get()));
    }

    void failureEqualityIgnoresSubclass()
    {
        const NetworkFailure network(QStringLiteral("No internet connection"));
        const ServerFailure server(QStringLiteral("No internet connection"));
        QVERIFY(network == server);
        // Equal objects must hash alike, or a QSet would keep both.
        QCOMPARE(network.hashCode(), server.hashCode());
        QCOMPARE(qHash(network), qHash(server));
        const ServerFailure coded(QStringLiteral("No internet connection"), QStringLiteral("NO_CONNECTION"));
        QVERIFY(!(coded == server));
        // An empty code is not the same as no code, so these two differ despite equal messages.
        QVERIFY(!(ServerFailure(QStringLiteral("a"), QString()) == ServerFailure(QStringLiteral("a"))));
    }
};

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"
