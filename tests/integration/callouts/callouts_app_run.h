#pragma once

// The real binary signed in as the sample player, on the callouts editor
// reached through the app bar's "Coach callouts" button, driven over AT-SPI;
// and what the fake backend's callouts host and the fake coach were sent.

#include "integration/settings/settings_app_run.h"
#include "support/fake_backend/callouts_role.h"
#include "support/fake_coach_bundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>

namespace quorvalis::test {

// A callout or rule row; its switch is a button named like it.
inline constexpr auto kRowGroup = "panel";

// One request the callouts host answered: "PUT", the path decoded once,
// the body as JSON.
struct CalloutsCall
{
    QString method;
    QString path;
    QJsonObject body;
};

// The non-GET requests the callouts host got after the first `seen` of all.
inline QList<CalloutsCall> calloutChanges(const ProfileAppRun &run, qsizetype seen)
{
    QList<CalloutsCall> changes;
    const QList<CalloutsRole::Request> &requests = run.backend->role<CalloutsRole>()->requests();
    for (qsizetype i = seen; i < requests.size(); ++i) {
        const CalloutsRole::Request &request = requests.at(i);
        if (request.method == "GET")
            continue;
        changes.append({ QString::fromLatin1(request.method), QUrl::fromPercentEncoding(request.rawPath),
            QJsonDocument::fromJson(request.body).object() });
    }
    return changes;
}

inline qsizetype calloutRequestCount(const ProfileAppRun &run)
{
    return run.backend->role<CalloutsRole>()->requests().size();
}

// At least `count` changes after `seen`, within the limit.
inline QList<CalloutsCall> waitForCalloutChanges(const ProfileAppRun &run, qsizetype seen, qsizetype count)
{
    (void)QTest::qWaitFor([&] { return calloutChanges(run, seen).size() >= count; }, kSettingsEventLimitMs);
    return calloutChanges(run, seen);
}

// The player's rules as the fake holds them now.
inline QJsonObject storedCalloutRules(const ProfileAppRun &run)
{
    return run.backend->role<CalloutsRole>()->userRules(QString::fromLatin1(kProfileSessionToken));
}

// The bodies the fake coach was sent at `path`, oldest first.
inline QList<QJsonObject> coachBodies(const ProfileAppRun &run, const QString &path)
{
    QList<QJsonObject> bodies;
    for (const QJsonObject &call : readJsonLines(run.shell.reportDir + QStringLiteral("/fake_requests.jsonl"))) {
        if (call.value(QStringLiteral("path")).toString() == path)
            bodies << call.value(QStringLiteral("body")).toObject();
    }
    return bodies;
}

// Empty when the editor shows the sample player's built-in callouts, opened
// from the app bar; else what failed.
inline QString openCalloutsEditor(ProfileAppRun &run)
{
    A11yDriver &driver = *run.driver;
    if (!driver.click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Coach callouts")),
            kSettingsEventLimitMs))
        return QStringLiteral("the app bar's callouts button was not clicked: ") + driver.lastFailure();
    if (!driver.waitForShowing(QString::fromLatin1(kHeading), atspiNamed(QStringLiteral("Coach callouts")),
            kSettingsEventLimitMs))
        return QStringLiteral("the callouts editor did not show: ") + driver.lastFailure();
    // The sample player's own carry callout, once the rules are in.
    if (!driver.waitForShowing(QString::fromLatin1(kRowGroup), atspiNamed(QStringLiteral("Carry farm check")),
            kSettingsEventLimitMs))
        return QStringLiteral("the editor did not list the sample callouts: ") + driver.lastFailure();
    return {};
}

// The sample coach's callout catalog: it offers rewording and role-scoped
// changes, a chime and the quiet gate.
inline QJsonObject sampleCoachCallouts()
{
    QFile file(FakeBackend::defaultFixturesDir() + QStringLiteral("/sample_backend/fake_coach_scenario.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.read(1024 * 1024)).object().value(QStringLiteral("callout_catalog")).toObject();
}

inline QString startOnCallouts(ProfileAppRun &run, const QString &xdotoolProgram)
{
    const QJsonObject callouts = sampleCoachCallouts();
    if (callouts.isEmpty())
        return QStringLiteral("the sample coach scenario has no callout catalog");
    run.coachScenario.insert(QStringLiteral("callout_catalog"), callouts);
    const QString failure = startProfileApp(run, xdotoolProgram);
    return failure.isEmpty() ? openCalloutsEditor(run) : failure;
}

inline QString restartOnCallouts(ProfileAppRun &run, const QString &xdotoolProgram)
{
    const QString failure = launchProfileApp(run, xdotoolProgram);
    return failure.isEmpty() ? openCalloutsEditor(run) : failure;
}

// Whether a showing control lies within the window, below the bars that
// stay on top (a control scrolled up under them is still called showing,
// and a click there lands on the bars).
inline bool inSight(A11yDriver &driver, const AtspiNode &node)
{
    const QList<AtspiNode> frames = driver.showing(QStringLiteral("frame"), [](const QString &) { return true; });
    const QRect window = frames.isEmpty() ? QRect() : driver.extents(frames.first());
    const QPoint centre = driver.extents(node).center();
    return window.contains(centre) && centre.y() > window.top() + window.height() / 5;
}

// A control in sight. Polled for `limitMs` first, as a control may still be
// on its way (a dialog opening, a reload); one below the window (the tree
// calls it not showing) is brought up with "More below", a viewport at a
// time, as a player would; else the wheel turns until it shows.
inline std::optional<AtspiNode> reach(
    A11yDriver &driver, const QString &role, const AtspiNameMatch &name, int limitMs = 4000)
{
    std::optional<AtspiNode> node = driver.waitForShowing(role, name, limitMs);
    for (int page = 0; !node && page < 6; ++page) {
        const QList<AtspiNode> more = driver.showing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("More below")));
        if (more.isEmpty() || !driver.clickNode(more.first()))
            break;
        // The glide to the next viewport.
        QTest::qWait(600);
        node = driver.waitForShowing(role, name, 800);
    }
    if (node && inSight(driver, *node))
        return node;
    return driver.scrollUntilShowing(role, name, 24);
}

// The showing control of `role` matching `name` that lies within the row
// (a callout or rule group) matching `row`, the row wheeled into sight
// when it lies below the window.
inline std::optional<AtspiNode> inRow(A11yDriver &driver, const AtspiNameMatch &row, const QString &role,
    const AtspiNameMatch &name, int limitMs = kSettingsEventLimitMs)
{
    if (!reach(driver, QString::fromLatin1(kRowGroup), row))
        return std::nullopt;
    std::optional<AtspiNode> found;
    (void)QTest::qWaitFor(
        [&] {
            const QList<AtspiNode> rows = driver.showing(QString::fromLatin1(kRowGroup), row);
            const QRect rowBox = rows.isEmpty() ? QRect() : driver.extents(rows.first());
            if (rowBox.isEmpty())
                return false;
            for (const AtspiNode &node : driver.showing(role, name)) {
                if (rowBox.contains(driver.extents(node).center())) {
                    found = node;
                    return true;
                }
            }
            return false;
        },
        limitMs);
    return found;
}

inline bool clickInRow(A11yDriver &driver, const QString &row, const QString &role, const QString &name)
{
    const std::optional<AtspiNode> node = inRow(driver, atspiNamed(row), role, atspiNamed(name));
    return node && driver.clickNode(*node);
}

// Replaces the text of the field named `field` with `text`, typed: focus
// by a click, everything selected and typed over.
inline bool typeInto(A11yDriver &driver, const QString &field, const QString &text)
{
    const std::optional<AtspiNode> node = reach(driver, QString(), atspiNamed(field));
    if (!node || !driver.clickNode(*node))
        return false;
    QTest::qWait(150);
    if (!driver.keys({ QStringLiteral("ctrl+a") }) || !driver.type(text))
        return false;
    QTest::qWait(300);
    return true;
}

// A text in sight; one below the window (a result under the save bar) is
// wheeled into it.
inline bool showsLabel(A11yDriver &driver, const QString &text)
{
    return reach(driver, QString::fromLatin1(kLabel), atspiNamed(text)).has_value();
}

// Whether a control of `role` matching `name` is in the tree, showing or not
// (below the window), within `limitMs`: for a text that shows only briefly,
// polled without turning the wheel.
inline bool seenInTree(A11yDriver &driver, const QString &role, const AtspiNameMatch &name, int limitMs)
{
    return QTest::qWaitFor([&] { return !driver.inTree(role, name).isEmpty(); }, limitMs);
}

// The title bar's Back, above the page's own Back button of the same name.
inline bool clickTitleBarBack(A11yDriver &driver)
{
    if (!driver.waitForShowing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Back")), kSettingsEventLimitMs))
        return false;
    std::optional<AtspiNode> top;
    int topY = 0;
    for (const AtspiNode &node : driver.showing(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Back")))) {
        const QRect box = driver.extents(node);
        if (!box.isEmpty() && (!top || box.top() < topY)) {
            top = node;
            topY = box.top();
        }
    }
    return top && driver.clickNode(*top);
}

inline bool clickButton(A11yDriver &driver, const AtspiNameMatch &name)
{
    const std::optional<AtspiNode> node = reach(driver, QString::fromLatin1(kPushButton), name);
    return node && driver.clickNode(*node);
}

inline bool clickButton(A11yDriver &driver, const QString &name)
{
    return clickButton(driver, atspiNamed(name));
}

} // namespace quorvalis::test
