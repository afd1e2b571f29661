#pragma once

// Drives the running application as a user would, finding its controls by
// role and accessible name over AT-SPI and acting with xdotool: a click at
// the control's centre, keys, typing. No AT-SPI actions: with Qt 6.4 a
// Button's Press emits no clicked, a Switch's Toggle no toggled, and a
// Slider's value reads 0, so an action would prove nothing a user does.
//
// The test runs on a private session bus (run_with_keyring.sh); AtspiBus
// starts the accessibility bus launcher and the registry on it and ends
// both by pid. The application must be launched after it, with
// A11yDriver::appEnvironment().

#include "support/a11y_driver/atspi_tree.h"

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis::test {

class AtspiBus
{
public:
    AtspiBus();
    ~AtspiBus();
    AtspiBus(const AtspiBus &) = delete;
    AtspiBus &operator=(const AtspiBus &) = delete;

    // Why the bus cannot be used; empty when it can.
    QString missing() const { return m_missing; }
    QDBusConnection connection() const { return m_connection; }
    // The accessibility root of process `pid`, once it has joined the bus.
    std::optional<AtspiRef> applicationOf(qint64 pid, int limitMs) const;

private:
    bool startLauncher();
    bool startRegistry();
    static void endByPid(QProcess &process);

    QProcess m_launcher;
    QProcess m_registry;
    QDBusConnection m_connection { QString() };
    QString m_missing;
};

class A11yDriver
{
public:
    // What the application needs to publish its tree on the bus.
    static QProcessEnvironment appEnvironment();

    A11yDriver(const AtspiBus &bus, qint64 pid, QString xdotoolProgram, AtspiLimits limits = {});

    // Waits for the application's root on the bus.
    bool attach(int limitMs);

    // The first showing control of `role` (any when empty) whose name
    // matches, polled for at most `limitMs`.
    std::optional<AtspiNode> waitForShowing(const QString &role, const AtspiNameMatch &name, int limitMs);
    // Polls until no showing control matches.
    bool waitUntilNotShowing(const QString &role, const AtspiNameMatch &name, int limitMs);
    // Every matching control, showing or not.
    QList<AtspiNode> inTree(const QString &role, const AtspiNameMatch &name);
    // Wheels the page under the window's centre a notch at a time, down up
    // to `notches` and then back up, until a matching control shows (views
    // that reveal themselves on scrolling into sight).
    std::optional<AtspiNode> scrollUntilShowing(const QString &role, const AtspiNameMatch &name, int notches);
    // Every matching control that shows now, in walk order.
    QList<AtspiNode> showing(const QString &role, const AtspiNameMatch &name);

    // A showing control brought into the window by the wheel when it lies
    // outside, then clicked at its centre.
    bool click(const QString &role, const AtspiNameMatch &name, int limitMs);
    bool clickNode(const AtspiNode &node);
    bool clickAt(QPoint screenPoint);
    // xdotool key names ("Down", "Return", "ctrl+a") to the focused window.
    bool keys(const QStringList &keys);
    bool type(const QString &text);

    QRect extents(const AtspiNode &node) const;
    // What the last failing call saw, for the test's message.
    QString lastFailure() const { return m_lastFailure; }

private:
    std::optional<QRect> windowRect();
    bool runTool(const QStringList &arguments);

    const AtspiBus &m_bus;
    qint64 m_pid;
    QString m_xdotool;
    AtspiLimits m_limits;
    std::optional<AtspiTree> m_tree;
    QString m_lastFailure;
};

} // namespace quorvalis::test
