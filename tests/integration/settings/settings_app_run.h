#pragma once

// The real binary signed in as the sample player with its coach ready, on
// the settings page reached through the app bar's gear as a player would,
// driven over AT-SPI (tests/support/a11y_driver). A restart ends the app and
// starts it again over the same folders, keyring and fakes, so a case sees
// what the last run stored.

#include "integration/profile/profile_app_run.h"

#include <QTest>

namespace quorvalis::test {

inline constexpr int kSettingsEventLimitMs = 30000;
inline constexpr auto kPushButton = "push button";
// The page's title and its groups' titles.
inline constexpr auto kHeading = "heading";
// A text a section names for assistive technology (a plain text is not in
// the tree).
inline constexpr auto kLabel = "label";

// Empty when the settings page shows; else what failed.
inline QString openSettingsPage(ProfileAppRun &run)
{
    A11yDriver &driver = *run.driver;
    if (!driver.click(QString::fromLatin1(kPushButton), atspiNamed(QStringLiteral("Settings")), kSettingsEventLimitMs))
        return QStringLiteral("the settings gear was not clicked: ") + driver.lastFailure();
    if (!driver.waitForShowing(QString::fromLatin1(kHeading), atspiNamed(QStringLiteral("Settings")),
            kSettingsEventLimitMs))
        return QStringLiteral("the settings page did not show: ") + driver.lastFailure();
    return {};
}

inline QString startSettingsApp(ProfileAppRun &run, const QString &xdotoolProgram)
{
    const QString failure = startProfileApp(run, xdotoolProgram);
    return failure.isEmpty() ? openSettingsPage(run) : failure;
}

// The app started again over what the last run stored, on the settings page.
inline QString restartOnSettings(ProfileAppRun &run, const QString &xdotoolProgram)
{
    const QString failure = launchProfileApp(run, xdotoolProgram);
    return failure.isEmpty() ? openSettingsPage(run) : failure;
}

// The files "Export logs" started in the private HOME's
// Documents/quorvalis_logs, oldest first (each is named after its local
// time).
inline QStringList exportedLogs()
{
    const QDir folder(QDir::homePath() + QStringLiteral("/Documents/quorvalis_logs"));
    QStringList files;
    for (const QString &name : folder.entryList({ QStringLiteral("quorvalis_*.log") }, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    return files;
}

// An exported log's text, its first 4 MiB.
inline QString readExportedLog(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.read(4 * 1024 * 1024)) : QString();
}

// The window set to a design size, e.g. 1440 × 900, and given time to lay
// out again.
inline bool resizeWindow(ProfileAppRun &run, const QString &xdotoolProgram, QSize size)
{
    const bool sized = xdotool(xdotoolProgram,
                           { "windowsize", "--sync", run.window, QString::number(size.width()),
                               QString::number(size.height()) })
        == 0;
    QTest::qWait(600);
    return sized;
}

} // namespace quorvalis::test
