// The running application's voice sections, driven with the pointer as a
// player would: the "Voice coaching" switch turns the coach's speech off,
// a voice chosen from the opened list is set at the coach, and the volume
// dragged to about 63 reaches the coach's "/volume_set" at once and again,
// from the stored copy, when the app starts next. A window grab of the
// voice group with its list open goes to the screenshot folder.
#include "integration/settings/settings_app_run.h"
#include "support/fake_coach_bundle.h"

#include <QJsonObject>
#include <QTest>

using namespace quorvalis;
using namespace quorvalis::test;

namespace {

// The bodies the fake coach was sent at `path`, oldest first.
QList<QJsonObject> coachBodies(const ProfileAppRun &run, const QString &path)
{
    QList<QJsonObject> bodies;
    for (const QJsonObject &call : readJsonLines(run.shell.reportDir + QStringLiteral("/fake_requests.jsonl"))) {
        if (call.value(QStringLiteral("path")).toString() == path)
            bodies << call.value(QStringLiteral("body")).toObject();
    }
    return bodies;
}

// A body at `path` after the first `seen`, matching `wanted`, within the limit.
std::optional<QJsonObject> waitForCoachBody(const ProfileAppRun &run, const QString &path, qsizetype seen,
    const std::function<bool(const QJsonObject &)> &wanted, int limitMs = kSettingsEventLimitMs)
{
    std::optional<QJsonObject> found;
    QTest::qWaitFor(
        [&] {
            const QList<QJsonObject> bodies = coachBodies(run, path);
            for (qsizetype i = seen; i < bodies.size(); ++i) {
                if (wanted(bodies.at(i))) {
                    found = bodies.at(i);
                    return true;
                }
            }
            return false;
        },
        limitMs);
    return found;
}

} // namespace

class SettingsVoiceE2eTest : public QObject
{
    Q_OBJECT

    static QString program() { return QStringLiteral(XDOTOOL_PROGRAM); }

private Q_SLOTS:
    void initTestCase()
    {
        QUORVALIS_REQUIRE_ENVIRONMENT(keyringMissing(), displayMissing(), xdotoolMissing(program()));
    }

    void voiceSectionsDriveTheCoach()
    {
        ProfileAppRun run;
        const QString failure = startSettingsApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        A11yDriver &driver = *run.driver;
        const QString name = QStringLiteral("tst_settings_e2e_voice");
        const auto label = [](const char *text) { return atspiNamed(QString::fromUtf8(text)); };

        // The coach is ready, so the sections read its values.
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kLabel), label("On. The coach speaks during your matches."),
                      kSettingsEventLimitMs)
                .has_value(),
            name, "the voice switch did not show the coach's state"));
        QVERIFY(checkRun(run, driver.waitForShowing(QString::fromLatin1(kLabel), label("Heart"), kSettingsEventLimitMs).has_value(),
            name, "the voice section did not show the coach's voice"));

        // The switch: the coach is asked to stop speaking, and the row says so.
        const qsizetype toggles = coachBodies(run, QStringLiteral("/tts_toggle")).size();
        QVERIFY(checkRun(run, driver.click(QStringLiteral("check box"), label("Voice coaching"), kSettingsEventLimitMs),
            name, "the voice switch was not clicked"));
        QVERIFY(checkRun(run,
            waitForCoachBody(run, QStringLiteral("/tts_toggle"), toggles,
                [](const QJsonObject &body) { return body.value(QStringLiteral("enabled")) == QJsonValue(false); })
                .has_value(),
            name, "the coach was not asked to turn speech off"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kLabel), label("Off. The coach stays silent."),
                      kSettingsEventLimitMs)
                .has_value(),
            name, "the voice switch did not turn off"));

        // The voice list: opened, grabbed, a voice chosen from it.
        QVERIFY(checkRun(run,
            driver.click(QString::fromLatin1(kPushButton), label("Change voice"), kSettingsEventLimitMs), name,
            "\"Change voice\" was not clicked"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kPushButton), label("Emma"), kSettingsEventLimitMs).has_value(),
            name, "the voice list did not open"));
        QTest::qWait(400);
        QVERIFY(checkRun(run, grabWindow(run.window).save(profileShotPath(QStringLiteral("settings_voice_list_open"))),
            name, "no window grab"));
        const qsizetype voiceSets = coachBodies(run, QStringLiteral("/voice_set")).size();
        QVERIFY(checkRun(run, driver.click(QString::fromLatin1(kPushButton), label("Emma"), kSettingsEventLimitMs),
            name, "the voice was not clicked"));
        QVERIFY(checkRun(run,
            waitForCoachBody(run, QStringLiteral("/voice_set"), voiceSets,
                [](const QJsonObject &body) { return body.value(QStringLiteral("voice")) == u"bf_emma"; })
                .has_value(),
            name, "the chosen voice did not reach the coach"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kLabel), label("Voice changed to Emma"), kSettingsEventLimitMs)
                .has_value(),
            name, "the voice change was not reported"));
        QVERIFY(checkRun(run, driver.click(QString::fromLatin1(kPushButton), label("Done"), kSettingsEventLimitMs),
            name, "\"Done\" was not clicked"));

        // The volume, dragged with the pointer from the thumb to 63 %.
        const std::optional<AtspiNode> slider
            = driver.scrollUntilShowing(QStringLiteral("slider"), label("Voice volume"), 12);
        QVERIFY(checkRun(run, slider.has_value(), name, "the volume slider never showed"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kLabel), label("How loud the coach speaks."),
                      kSettingsEventLimitMs)
                .has_value(),
            name, "the volume section did not settle"));
        const QRect box = driver.extents(*slider);
        QVERIFY(checkRun(run, !box.isEmpty(), name, "the volume slider has no extents"));
        // The track runs between the slider's 14-pixel paddings.
        const int trackLeft = box.left() + 14;
        const int trackWidth = box.width() - 28;
        const int y = box.center().y();
        const auto xAt = [&](double volume) { return trackLeft + int(std::lround(volume / 100.0 * trackWidth)); };
        const qsizetype volumeSets = coachBodies(run, QStringLiteral("/volume_set")).size();
        const auto tool = [&](QStringList arguments) { return driver.runTool(arguments); };
        bool dragged = tool({ "mousemove", "--sync", QString::number(xAt(80)), QString::number(y) });
        QTest::qWait(150);
        dragged = dragged && tool({ "mousedown", "1" });
        for (const double step : { 76.0, 72.0, 68.0, 65.0, 63.0 }) {
            QTest::qWait(40);
            dragged = dragged && tool({ "mousemove", "--sync", QString::number(xAt(step)), QString::number(y) });
        }
        QTest::qWait(150);
        dragged = dragged && tool({ "mouseup", "1" });
        QVERIFY(checkRun(run, dragged, name, "the volume was not dragged"));
        const std::optional<QJsonObject> sent = waitForCoachBody(run, QStringLiteral("/volume_set"), volumeSets,
            [](const QJsonObject &body) { return std::abs(body.value(QStringLiteral("volume")).toInt(-100) - 63) <= 1; });
        QVERIFY2(checkRun(run, sent.has_value(), name, "the dragged volume did not reach the coach"),
            qPrintable(QString::number(coachBodies(run, QStringLiteral("/volume_set")).size())));
        const int volume = sent->value(QStringLiteral("volume")).toInt();
        const QString volumeText = QString::number(volume) + QLatin1Char('%');
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kLabel), atspiNamed(volumeText), kSettingsEventLimitMs)
                .has_value(),
            name, "the row does not show the dragged volume"));
        // Only the release sent anything.
        QCOMPARE(coachBodies(run, QStringLiteral("/volume_set")).size(), volumeSets + 1);

        // The next start gives the coach the stored volume again, and the
        // row shows it.
        const qsizetype beforeRestart = coachBodies(run, QStringLiteral("/volume_set")).size();
        const QString again = restartOnSettings(run, program());
        QVERIFY2(checkRun(run, again.isEmpty(), name, "the app did not start again"), qPrintable(again));
        QVERIFY(checkRun(run,
            waitForCoachBody(run, QStringLiteral("/volume_set"), beforeRestart,
                [volume](const QJsonObject &body) { return body.value(QStringLiteral("volume")).toInt() == volume; })
                .has_value(),
            name, "the stored volume did not reach the next coach"));
        QVERIFY(checkRun(run,
            run.driver->scrollUntilShowing(QString::fromLatin1(kLabel), atspiNamed(volumeText), 12).has_value(), name,
            "the row does not show the stored volume after the restart"));
        run.app->end();
    }
};

QTEST_MAIN(SettingsVoiceE2eTest)
#include "tst_settings_e2e_voice.moc"
