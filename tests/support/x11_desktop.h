#pragma once

// A display and window manager of a test's own (Xvfb and openbox; minimising
// and focus need a window manager), and the child processes that run on it,
// each ended by its own pid.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quorvalis::test {

class ChildProcess
{
public:
    static constexpr int kLimitMs = 15000;

    ChildProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &env);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    QProcess &process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    bool started() { return m_process.waitForStarted(5000); }
    // SIGTERM, then SIGKILL after 3 s.
    void end();
    // The next line on standard output, or an empty text after the limit.
    QString readLine(int limitMs = kLimitMs);
    // Writes one line and reads the answer line.
    QString ask(const QString &line, int limitMs = kLimitMs);

private:
    QProcess m_process;
};

class X11Desktop
{
public:
    X11Desktop() = default;
    ~X11Desktop();
    X11Desktop(const X11Desktop &) = delete;
    X11Desktop &operator=(const X11Desktop &) = delete;

    // Starts Xvfb on a free display and openbox on it; false with `error`
    // set when either does not come up.
    bool start(QString *error, const QString &screen = QStringLiteral("1920x1080x24"));
    // Starts openbox alone on the display this process was given (DISPLAY),
    // one of its own such as run_on_own_display.sh makes; false with `error`
    // set when there is none or openbox does not come up.
    bool manageCurrentDisplay(QString *error);
    void end();

    // The caller's environment on this display.
    const QProcessEnvironment &environment() const { return m_env; }
    // Runs a tool on this display for at most 10 s; true for exit code 0.
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr) const;

    // Starts a Qt program on this display with the xcb platform and reads its
    // first line, "ready <window id>"; null when it does not say so.
    std::unique_ptr<ChildProcess> startClient(const QString &program, QString *window) const;

    // xprop's answer, trimmed.
    QString xprop(const QStringList &arguments) const;
    // The window the window manager says has the focus, as "0x...".
    QString activeWindow() const;
    bool isIconic(const QString &window) const;
    QString netWmState(const QString &window) const;
    // Whether the window's hints let the window manager give it the focus.
    bool acceptsFocus(const QString &window) const;
    // The first window the window manager lists for the process, or empty.
    QString windowOf(qint64 pid) const;
    // Asks the window manager to activate the window and waits until it has.
    bool activate(const QString &window) const;

    // Polls `condition` every 100 ms, for at most `limitMs`.
    static bool waitFor(const std::function<bool()> &condition, int limitMs = ChildProcess::kLimitMs);

private:
    bool startWindowManager(QString *error);

    QProcessEnvironment m_env;
    std::unique_ptr<ChildProcess> m_xvfb;
    std::unique_ptr<ChildProcess> m_wm;
};

} // namespace quorvalis::test
