/*
 * Gives tests a private X display with a window manager, and drives it through command-line tools.
 * Starting first fills the stored environment, then launches the server, reads back its display
 * number and adds it to that environment, so the window manager, tools and clients launched later
 * land on the same display. Window queries run xprop or wmctrl as short-lived processes and parse
 * their text. Window ids are brought into one spelling so that they can be compared as strings.
 * The calls block the calling thread, with a time limit on the waits.
 */
#include "support/x11_desktop.h"

#include <QElapsedTimer>
#include <QTest>

#include <sys/types.h>

#include <csignal>

namespace quorvalis::test {

ChildProcess::ChildProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &env)
{
    m_process.setProcessEnvironment(env);
    // Standard error stays out of the stream that readLine() parses, so a warning cannot pass for
    // an answer.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program, arguments);
}

ChildProcess::~ChildProcess()
{
    end();
}

void ChildProcess::end()
{
    // Read once, up front: QProcess gives 0 after the process has finished, and kill() with 0
    // would signal the caller's own process group.
    const qint64 pid = m_process.processId();
    if (pid <= 0 || m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(pid), SIGTERM);
    if (!m_process.waitForFinished(3000)) {
        ::kill(pid_t(pid), SIGKILL);
        m_process.waitForFinished(3000);
    }
}

QString ChildProcess::readLine(int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // A buffered line is taken before the state is looked at, so the last words of a child that
    // has already exited still count.
    while (!m_process.canReadLine()) {
        if (timer.elapsed() > limitMs || m_process.state() == QProcess::NotRunning)
            return {};
        m_process.waitForReadyRead(100);
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

// Answers are matched by order alone: a line left unread from earlier would be returned as this
// answer.
QString ChildProcess::ask(const QString &line, int limitMs)
{
    m_process.write((line + u'\n').toUtf8());
    m_process.waitForBytesWritten(1000);
    return readLine(limitMs);
}

X11Desktop::~X11Desktop()
{
    end();
}

bool X11Desktop::start(QString *error, const QString &screen)
{
    m_env = QProcessEnvironment::systemEnvironment();
    // With -displayfd 1 the server picks the display itself and writes its number to standard
    // output, where readLine() below waits for it.
    m_xvfb = std::make_unique<ChildProcess>(
        QStringLiteral("Xvfb"), QStringList { "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp" }, m_env);
    if (!m_xvfb->started()) {
        *error = QStringLiteral("Xvfb did not start");
        return false;
    }
    const QString display = m_xvfb->readLine();
    bool isNumber = false;
    display.toInt(&isNumber);
    if (!isNumber) {
        *error = QStringLiteral("Xvfb told no display");
        return false;
    }
    // A reply of 99 becomes DISPLAY=:99. It has to be in m_env before the window manager is
    // started from it.
    m_env.insert(QStringLiteral("DISPLAY"), u':' + display);
    return startWindowManager(error);
}

bool X11Desktop::manageCurrentDisplay(QString *error)
{
    m_env = QProcessEnvironment::systemEnvironment();
    if (m_env.value(QStringLiteral("DISPLAY")).isEmpty()) {
        *error = QStringLiteral("no X display for the window manager: DISPLAY is empty");
        return false;
    }
    return startWindowManager(error);
}

bool X11Desktop::startWindowManager(QString *error)
{
    m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_wm = std::make_unique<ChildProcess>(QStringLiteral("openbox"), QStringList { "--sm-disable" }, m_env);
    if (!m_wm->started()) {
        *error = QStringLiteral("openbox did not start");
        return false;
    }
    // wmctrl -m fails until a window manager has announced itself, so its exit code tells when
    // openbox is ready.
    if (!waitFor([this] { return run(QStringLiteral("wmctrl"), { "-m" }); })) {
        *error = QStringLiteral("no window manager");
        return false;
    }
    // On a display someone else manages, wmctrl answers for that manager
    // while ours has given up.
    if (m_wm->process().state() != QProcess::Running) {
        *error = QStringLiteral("openbox exited: another window manager holds the display");
        return false;
    }
    return true;
}

void X11Desktop::end()
{
    // The window manager goes first, while the display it is connected to still exists.
    m_wm.reset();
    m_xvfb.reset();
}

bool X11Desktop::run(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess p;
    p.setProcessEnvironment(m_env);
    p.start(program, arguments);
    // A program that could not be started ends up here too, and `output` then stays untouched.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

namespace {
// Base 0 reads hex and decimal alike, and padding is lost: 0x02000003 and 33554435 both give
// 0x2000003. Text that is no number gives an empty id.
QString windowId(const QString &text)
{
    bool ok = false;
    const qulonglong id = text.toULongLong(&ok, 0);
    return ok ? QStringLiteral("0x%1").arg(id, 0, 16) : QString();
}
} // namespace

std::unique_ptr<ChildProcess> X11Desktop::startClient(const QString &program, QString *window) const
{
    QProcessEnvironment env = m_env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
    // The null returns below destroy the child, which ends its process; on success the caller owns
    // it.
    auto child = std::make_unique<ChildProcess>(program, QStringList {}, env);
    if (!child->started())
        return nullptr;
    const QString ready = child->readLine(30000);
    if (!ready.startsWith(u"ready "))
        return nullptr;
    *window = windowId(ready.mid(6));
    return window->isEmpty() ? nullptr : std::move(child);
}

QString X11Desktop::xprop(const QStringList &arguments) const
{
    QString out;
    run(QStringLiteral("xprop"), arguments, &out);
    return out.trimmed();
}

QString X11Desktop::activeWindow() const
{
    return windowId(xprop({ "-root", "_NET_ACTIVE_WINDOW" }).section(u' ', -1));
}

bool X11Desktop::isIconic(const QString &window) const
{
    return xprop({ "-id", window, "WM_STATE" }).contains(u"Iconic");
}

QString X11Desktop::netWmState(const QString &window) const
{
    return xprop({ "-id", window, "_NET_WM_STATE" });
}

bool X11Desktop::acceptsFocus(const QString &window) const
{
    return xprop({ "-id", window, "WM_HINTS" }).contains(u"accepts input or input focus: True");
}

QString X11Desktop::windowOf(qint64 pid) const
{
    QString listing;
    if (!run(QStringLiteral("wmctrl"), { "-lp" }, &listing))
        return {};
    for (const QString &line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        // simplified() folds the padding, so id, desktop and pid are columns 0, 1 and 2, whatever
        // spaces the title has.
        const QStringList columns = line.simplified().split(u' ');
        if (columns.size() >= 3 && columns[2].toLongLong() == pid)
            return windowId(columns[0]);
    }
    return {};
}

bool X11Desktop::activate(const QString &window) const
{
    // The comparison is by text, so `window` must be spelled as windowId() does, without leading
    // zeros.
    return run(QStringLiteral("wmctrl"), { "-i", "-a", window })
        && waitFor([&] { return activeWindow() == window; }, 5000);
}

bool X11Desktop::waitFor(const std::function<bool()> &condition, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

} // namespace quorvalis::test
