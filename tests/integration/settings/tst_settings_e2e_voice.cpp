// The running application's voice sections, driven with the pointer as a
// player would: the "Voice coaching" switch turns the coach's speech off,
// a voice chosen from the opened list is set at the coach, and the volume
// dragged to about 63 reaches the coach's "/volume_set" at once and again,
// from the stored copy, when the app starts next. A window grab of the
// voice group with its list open goes to the screenshot folder.
#include "integration/settings/settings_app_run.h"
#include "support/fake_coach_bundle.h"

#include <QJsonArray>
#include <QJsonDocument>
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
    (void)QTest::qWaitFor(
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

// The page reached through the gear, once its voice switch shows (the
// sections' own texts are what this suite reads).
QString openVoiceSections(ProfileAppRun &run)
{
    A11yDriver &driver = *run.driver;
    if (!driver.click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Settings")), kSettingsEventLimitMs))
        return QStringLiteral("the settings gear was not clicked: ") + driver.lastFailure();
    if (!driver.waitForShowing(QStringLiteral("check box"), atspiNamed(QStringLiteral("Voice coaching")),
            kSettingsEventLimitMs))
        return QStringLiteral("the voice sections did not show: ") + driver.lastFailure();
    return {};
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
        QString failure = startProfileApp(run, program());
        if (run.unavailable)
            QUORVALIS_SKIP_UNAVAILABLE(failure);
        if (failure.isEmpty())
            failure = openVoiceSections(run);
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
                [](const QJsonObject &body) { return body.value(QStringLiteral("voice")).toString() == u"bf_emma"; })
                .has_value(),
            name, "the chosen voice did not reach the coach"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kLabel), label("Emma"), kSettingsEventLimitMs).has_value(), name,
            "the row does not show the chosen voice"));
        QVERIFY(checkRun(run, driver.click(QString::fromLatin1(kPushButton), label("Done"), kSettingsEventLimitMs),
            name, "\"Done\" was not clicked"));

        // The volume, dragged with the pointer from the thumb to 63 %.
        const std::optional<AtspiNode> slider
            = driver.scrollUntilShowing(QStringLiteral("slider"), label("Voice volume"), 12);
        QVERIFY(checkRun(run, slider.has_value(), name, "the volume slider never showed"));
        QVERIFY(checkRun(run,
            driver.waitForShowing(QString::fromLatin1(kLabel), label("80%"), kSettingsEventLimitMs).has_value(), name,
            "the volume section did not show the coach's volume"));
        // The page may still glide from the wheel's last notch: the slider's
        // place counts once it holds still.
        QRect box = driver.extents(*slider);
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(250);
            const QRect again = driver.extents(*slider);
            if (again == box)
                break;
            box = again;
        }
        QVERIFY(checkRun(run, !box.isEmpty(), name, "the volume slider has no extents"));
        // As a hand does: press on the thumb's side of the track, then move
        // while watching the figure until it reads 63 and let go. The
        // slider's reported box can be wider than its track, so the pointer
        // follows the figure, not the box.
        const int y = box.center().y();
        const double pixelsPerPoint = std::max(1.0, (box.width() - 28) / 100.0);
        const auto shownVolume = [&]() -> std::optional<int> {
            for (const AtspiNode &node : driver.showing(QString::fromLatin1(kLabel), atspiNameEnding(QStringLiteral("%")))) {
                bool ok = false;
                const int value = node.name.chopped(1).toInt(&ok);
                if (ok)
                    return value;
            }
            return std::nullopt;
        };
        const qsizetype volumeSets = coachBodies(run, QStringLiteral("/volume_set")).size();
        const auto tool = [&](const QStringList &arguments) { return xdotool(program(), arguments) == 0; };
        double x = box.left() + 14 + 0.5 * (box.width() - 28);
        bool dragged = tool({ "mousemove", "--sync", QString::number(int(x)), QString::number(y) });
        QTest::qWait(200);
        dragged = dragged && tool({ "mousedown", "1" });
        std::optional<int> shown;
        for (int step = 0; dragged && step < 80; ++step) {
            QTest::qWait(60);
            shown = shownVolume();
            if (!shown || *shown == 63)
                break;
            const double move = (63 - *shown) * pixelsPerPoint * 0.6;
            x += std::abs(move) < 1 ? (move < 0 ? -1 : 1) : move;
            dragged = tool({ "mousemove", "--sync", QString::number(int(std::lround(x))), QString::number(y) });
        }
        QTest::qWait(200);
        dragged = dragged && tool({ "mouseup", "1" });
        QVERIFY2(checkRun(run, shown == 63, name, "the figure never read 63 while dragging"),
            qPrintable(shown ? QString::number(*shown) : QStringLiteral("no figure")));
        QVERIFY(checkRun(run, dragged, name, "the volume was not dragged"));
        const std::optional<QJsonObject> sent = waitForCoachBody(run, QStringLiteral("/volume_set"), volumeSets,
            [](const QJsonObject &body) { return std::abs(body.value(QStringLiteral("volume")).toInt(-100) - 63) <= 1; });
        QVERIFY2(checkRun(run, sent.has_value(), name, "the dragged volume did not reach the coach"),
            qPrintable(QStringLiteral("slider at %1,%2 %3x%4; sent: %5")
                           .arg(box.x())
                           .arg(box.y())
                           .arg(box.width())
                           .arg(box.height())
                           .arg(QString::fromUtf8(
                               QJsonDocument(QJsonArray::fromVariantList(QVariantList(
                                                 [&] {
                                                     QVariantList list;
                                                     for (const QJsonObject &b : coachBodies(run,
                                                              QStringLiteral("/volume_set")))
                                                         list << b.toVariantMap();
                                                     return list;
                                                 }())))
                                   .toJson(QJsonDocument::Compact)))));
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
        QString again = launchProfileApp(run, program());
        if (again.isEmpty())
            again = openVoiceSections(run);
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
