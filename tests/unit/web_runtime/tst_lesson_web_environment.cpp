// When the lesson viewer's web engine may load: as root only with the
// engine's sandbox turned off by whoever started the app, since the engine's
// renderer refuses to start as root with it on and takes the process down.

#include "presentation/screens/lesson_viewer/web_engine_lesson_environment.h"

#include <QTest>

using namespace quorvalis;

class TestLessonWebEnvironment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesOnlyRootWithTheSandboxOn_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("disable");
        QTest::addColumn<bool>("refused");

        QTest::addRow("a player's own account") << false << QString() << QString() << false;
        QTest::addRow("root") << true << QString() << QString() << true;
        QTest::addRow("root, sandbox off by flag") << true << "--disable-gpu --no-sandbox" << QString() << false;
        QTest::addRow("root, sandbox off by switch") << true << QString() << "1" << false;
        QTest::addRow("root, a flag that only looks alike") << true << "--no-sandboxing"
                                                            << "0" << true;
    }

    void refusesOnlyRootWithTheSandboxOn()
    {
        QFETCH(bool, root);
        QFETCH(QString, flags);
        QFETCH(QString, disable);
        QFETCH(bool, refused);
        QProcessEnvironment environment;
        if (!flags.isEmpty())
            environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
        if (!disable.isEmpty())
            environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), disable);
        QCOMPARE(!WebEngineLessonEnvironment::refusalToLoad(root, environment).isEmpty(), refused);
    }
};

QTEST_GUILESS_MAIN(TestLessonWebEnvironment)
#include "tst_lesson_web_environment.moc"
