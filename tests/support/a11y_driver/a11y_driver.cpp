/*
 * Starts the accessibility helpers on the test's session bus, then works one application by
 * finding its controls in the accessible tree and driving pointer and keyboard with xdotool.
 * AtspiBus starts the launcher, asks it for the accessibility bus address, connects there and
 * starts the registry; a step that fails leaves its reason in m_missing. A11yDriver turns a pid
 * into a root through attach() and keeps the AtspiTree built on it for later lookups. A click goes
 * from a node to its box, from the box to a screen point, and from there through runTool().
 */
#include "support/a11y_driver/a11y_driver.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <atomic>

#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>

namespace quorvalis::test {

namespace {

// A suite that aborts (a time-out, a crash) never runs its teardown; the bus
// helpers end with it instead of holding CTest's output pipe open.
void endWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

constexpr auto kBusName = "org.a11y.Bus";
constexpr auto kRegistryName = "org.a11y.atspi.Registry";
constexpr auto kRootPath = "/org/a11y/atspi/accessible/root";
constexpr int kStartLimitMs = 10000;
constexpr int kToolLimitMs = 20000;
constexpr int kPollMs = 150;
// Wheel notches tried to bring a control into the window.
constexpr int kMaxWheelSteps = 30;

// Where Debian and other distributions keep the at-spi2-core programs.
QString atspiProgram(const QString &name)
{
    // The folders are tried in this order and the first executable file wins; an empty result
    // means not installed, which the callers turn into m_missing.
    for (const QString &folder : { QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core"),
             QStringLiteral("/usr/lib/at-spi2"), QStringLiteral("/usr/lib/x86_64-linux-gnu/at-spi2-core") }) {
        const QFileInfo file(folder + u'/' + name);
        if (file.isFile() && file.isExecutable())
            return file.filePath();
    }
    return {};
}

// The helpers touch no display: the launcher would otherwise publish its
// bus on the X root window of whatever display the test has.
QProcessEnvironment helperEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

bool waitForName(const QDBusConnection &connection, const QString &name, const QProcess &owner)
{
    const QDeadlineTimer deadline(kStartLimitMs);
    while (!deadline.hasExpired()) {
        if (connection.interface()->isServiceRegistered(name).value())
            return true;
        // A process that has ended will not take the name any more, so the wait stops early. The
        // name is asked for once more because it may have appeared since the look above.
        if (owner.state() == QProcess::NotRunning)
            return connection.interface()->isServiceRegistered(name).value();
        QTest::qWait(50);
    }
    return false;
}

QString nextConnectionName()
{
    // Qt keeps connections by name, and connectToBus() hands back the existing one for a name in
    // use, so each AtspiBus needs its own: quorvalis-atspi-1, then quorvalis-atspi-2.
    static std::atomic<int> count = 0;
    return QStringLiteral("quorvalis-atspi-%1").arg(++count);
}

} // namespace

AtspiBus::AtspiBus()
{
    // The order matters: the registry runs on the bus whose address startLauncher() obtains. After
    // a failure, whatever did start is ended here and m_missing stays set for callers to read.
    if (!startLauncher() || !startRegistry()) {
        endByPid(m_registry);
        endByPid(m_launcher);
    }
}

AtspiBus::~AtspiBus()
{
    if (m_connection.isConnected())
        QDBusConnection::disconnectFromBus(m_connection.name());
    // The registry goes first, the reverse of the start, since it lives on the bus the launcher
    // provides.
    endByPid(m_registry);
    endByPid(m_launcher);
}

bool AtspiBus::startLauncher()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        m_missing = QStringLiteral("no session bus: the suite runs under tests/integration/auth/run_with_keyring.sh");
        return false;
    }
    // Another owner means the bus is somebody's desktop, not the test's own.
    if (session.interface()->isServiceRegistered(QString::fromLatin1(kBusName)).value()) {
        m_missing = QStringLiteral("org.a11y.Bus is already owned: the session bus is not the test's private one");
        return false;
    }
    const QString program = atspiProgram(QStringLiteral("at-spi-bus-launcher"));
    if (program.isEmpty()) {
        m_missing = QStringLiteral("at-spi-bus-launcher is not installed (at-spi2-core)");
        return false;
    }
    m_launcher.setProcessEnvironment(helperEnvironment());
    m_launcher.setChildProcessModifier(endWithParent);
    m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_launcher.setStandardOutputFile(QProcess::nullDevice());
    m_launcher.start(program, { QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1") });
    if (!m_launcher.waitForStarted(kStartLimitMs) || !waitForName(session, QString::fromLatin1(kBusName), m_launcher)) {
        m_missing = QStringLiteral("at-spi-bus-launcher did not own org.a11y.Bus within 10 s");
        return false;
    }
    const QDBusReply<QString> address
        = session.call(QDBusMessage::createMethodCall(QString::fromLatin1(kBusName), QStringLiteral("/org/a11y/bus"),
                           QString::fromLatin1(kBusName), QStringLiteral("GetAddress")),
            QDBus::Block, kStartLimitMs);
    if (!address.isValid() || address.value().isEmpty()) {
        m_missing = QStringLiteral("org.a11y.Bus gave no address: ") + address.error().message();
        return false;
    }
    m_connection = QDBusConnection::connectToBus(address.value(), nextConnectionName());
    if (!m_connection.isConnected()) {
        m_missing = QStringLiteral("the accessibility bus at %1 refused the connection").arg(address.value());
        return false;
    }
    // Set here rather than in startRegistry() because the address is a local of this method; the
    // variable points the registry at the bus just joined.
    m_registry.setProcessEnvironment([&] {
        QProcessEnvironment env = helperEnvironment();
        env.insert(QStringLiteral("AT_SPI_BUS_ADDRESS"), address.value());
        return env;
    }());
    return true;
}

bool AtspiBus::startRegistry()
{
    const QString program = atspiProgram(QStringLiteral("at-spi2-registryd"));
    if (program.isEmpty()) {
        m_missing = QStringLiteral("at-spi2-registryd is not installed (at-spi2-core)");
        return false;
    }
    m_registry.setChildProcessModifier(endWithParent);
    m_registry.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_registry.setStandardOutputFile(QProcess::nullDevice());
    m_registry.start(program, {});
    // The name is awaited on m_connection, not on the session bus: the registry takes it on the
    // accessibility bus.
    if (!m_registry.waitForStarted(kStartLimitMs)
        || !waitForName(m_connection, QString::fromLatin1(kRegistryName), m_registry)) {
        m_missing = QStringLiteral("at-spi2-registryd did not own org.a11y.atspi.Registry within 10 s");
        return false;
    }
    return true;
}

// Sends SIGTERM, then SIGKILL after 3 s, so ending one helper blocks for about 6 s at most. A
// process that was not started or has already ended is left alone, so repeated calls do nothing.
void AtspiBus::endByPid(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Asks the bus for the process id behind each connection until one equals `pid`. The deadline is
// tested last, so a limit of 0 still gives one look, which inTree() and showing() rely on through
// attach(0).
std::optional<AtspiRef> AtspiBus::applicationOf(qint64 pid, int limitMs) const
{
    if (!m_missing.isEmpty() || pid <= 0)
        return std::nullopt;
    const QDeadlineTimer deadline(limitMs);
    do {
        const QStringList names = m_connection.interface()->registeredServiceNames().value();
        for (const QString &name : names) {
            // The unique name, which starts with a colon, is the one kept: find() compares each
            // child's service with the root's and drops those that differ.
            if (name.startsWith(u':') && m_connection.interface()->servicePid(name).value() == pid)
                return AtspiRef { name, QDBusObjectPath(QString::fromLatin1(kRootPath)) };
        }
        QTest::qWait(kPollMs);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

QProcessEnvironment A11yDriver::appEnvironment()
{
    // Starts empty rather than from systemEnvironment(), so the result holds these two variables
    // and nothing such as PATH or DISPLAY.
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QStringLiteral("QUORVALIS_SEMANTICS"), QStringLiteral("1"));
    return env;
}

// Keeps a reference to `bus`, so the AtspiBus must outlive the driver. Nothing is asked of the bus
// until attach().
A11yDriver::A11yDriver(const AtspiBus &bus, qint64 pid, QString xdotoolProgram, AtspiLimits limits)
    : m_bus(bus), m_pid(pid), m_xdotool(std::move(xdotoolProgram)), m_limits(limits)
{ }

bool A11yDriver::attach(int limitMs)
{
    // The root is looked up once; later calls reuse the tree without checking that the process is
    // still on the bus.
    if (m_tree)
        return true;
    const std::optional<AtspiRef> root = m_bus.applicationOf(m_pid, limitMs);
    if (!root) {
        m_lastFailure = m_bus.missing().isEmpty()
            ? QStringLiteral("process %1 did not join the accessibility bus").arg(m_pid)
            : m_bus.missing();
        return false;
    }
    m_tree.emplace(m_bus.connection(), *root, m_limits);
    return true;
}

std::optional<AtspiNode> A11yDriver::waitForShowing(const QString &role, const AtspiNameMatch &name, int limitMs)
{
    // Started before attach(), so the time spent waiting for the application counts against the
    // same limit. Once attached, the tree is walked at least once even if that time is used up.
    const QDeadlineTimer deadline(limitMs);
    if (!attach(limitMs))
        return std::nullopt;
    AtspiWalkReport report;
    do {
        const QList<AtspiNode> found = m_tree->find(role, name, true, &report);
        if (!found.isEmpty())
            return found.constFirst();
        QTest::qWait(kPollMs);
    } while (!deadline.hasExpired());
    // What did show, so a failed step says what the user would have seen.
    QStringList shown;
    // This extra walk passes no report: find() clears the one it is given, and `report` must keep
    // the counts of the last failed search for the message.
    for (const AtspiNode &node : m_tree->find(
             {}, [](const QString &name) { return !name.isEmpty(); }, true)) {
        if (shown.size() == 40)
            break;
        shown << node.role + QStringLiteral(": ") + node.name.left(60);
    }
    m_lastFailure = QStringLiteral("no showing \"%1\" control matched among %2 nodes%3; named ones showing: %4")
                        .arg(role)
                        .arg(report.visited)
                        .arg(report.depthCapped || report.nodesCapped || report.childrenCapped
                                ? QStringLiteral(" (the walk was cut at its limits)")
                                : QString(),
                            shown.join(QStringLiteral(" | ")));
    return std::nullopt;
}

bool A11yDriver::waitUntilNotShowing(const QString &role, const AtspiNameMatch &name, int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    if (!attach(limitMs))
        return false;
    do {
        if (m_tree->find(role, name, true).isEmpty())
            return true;
        QTest::qWait(kPollMs);
    } while (!deadline.hasExpired());
    m_lastFailure = QStringLiteral("a \"%1\" control still shows").arg(role);
    return false;
}

QList<AtspiNode> A11yDriver::inTree(const QString &role, const AtspiNameMatch &name)
{
    if (!attach(0))
        return {};
    return m_tree->find(role, name, false);
}

QRect A11yDriver::extents(const AtspiNode &node) const
{
    return m_tree ? m_tree->extents(node.ref) : QRect();
}

// Takes the first showing child of the root with a non-empty box as the window. It does not attach
// by itself, so before a successful attach() the answer is nullopt.
std::optional<QRect> A11yDriver::windowRect()
{
    if (!m_tree)
        return std::nullopt;
    AtspiLimits shallow = m_limits;
    // With the depth capped at 1 the walk asks for nothing below the root's direct children, which
    // keeps it cheap on a large page. The root itself, at depth 0, can come back too and is passed
    // over below.
    shallow.maxDepth = 1;
    const AtspiTree top(m_bus.connection(), m_tree->root(), shallow);
    for (const AtspiNode &node : top.find(
             {}, [](const QString &) { return true; }, true)) {
        if (node.depth != 1)
            continue;
        const QRect box = top.extents(node.ref);
        if (!box.isEmpty())
            return box;
    }
    return std::nullopt;
}

bool A11yDriver::click(const QString &role, const AtspiNameMatch &name, int limitMs)
{
    const std::optional<AtspiNode> node = waitForShowing(role, name, limitMs);
    return node && clickNode(*node);
}

bool A11yDriver::clickNode(const AtspiNode &node)
{
    QRect box = extents(node);
    const std::optional<QRect> window = windowRect();
    // Without a known window there is nothing to scroll against, and the click goes straight to
    // the box's centre. With a window covering y 0 to 599, a centre at y 900 lies below bottom()
    // and gives button 5, wheel down; a centre at y -50 gives button 4, wheel up. The box is read
    // again after each notch because the page has moved.
    for (int step = 0; window && !box.isEmpty() && !window->contains(box.center()) && step < kMaxWheelSteps; ++step) {
        if (!runTool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(window->center().x()),
                QString::number(window->center().y()) })
            || !runTool({ QStringLiteral("click"),
                box.center().y() > window->bottom() ? QStringLiteral("5") : QStringLiteral("4") }))
            return false;
        QTest::qWait(kPollMs);
        box = extents(node);
    }
    if (box.isEmpty()) {
        m_lastFailure = QStringLiteral("the \"%1\" control \"%2\" has no extents").arg(node.role, node.name);
        return false;
    }
    if (window && !window->contains(box.center())) {
        m_lastFailure = QStringLiteral("the \"%1\" control \"%2\" stays outside the window").arg(node.role, node.name);
        return false;
    }
    return clickAt(box.center());
}

std::optional<AtspiNode> A11yDriver::scrollUntilShowing(const QString &role, const AtspiNameMatch &name, int notches)
{
    // Measured once for the whole search, so the window must keep its place and size meanwhile.
    // The driver must already be attached, as windowRect() does not do it.
    const std::optional<QRect> window = windowRect();
    if (!window)
        return std::nullopt;
    // A control counts once it holds still (a wheel notch glides the page)
    // inside the window's body, clear of the bars that stay on top: the
    // tree calls a control "showing" while it is only scrolled out of sight.
    const QRect body = window->adjusted(0, window->height() / 5, 0, -window->height() / 10);
    // Returns the box once two readings 150 ms apart agree. After 12 further readings, about 1.8
    // s, it gives the last one even if the control still moves.
    const auto settled = [this](const AtspiNode &node) {
        QRect at = extents(node);
        for (int i = 0; i < 12; ++i) {
            QTest::qWait(kPollMs);
            const QRect again = extents(node);
            if (again == at)
                break;
            at = again;
        }
        return at;
    };
    // Down first, as a reader goes, then back up past where it started;
    // towards a control once it is in the tree but out of sight.
    // A control the page cannot bring further in (the last row, at the
    // end of the page) counts once a notch no longer moves it.
    // Each walk of a long page is slow: once a notch has shown how far it
    // moves the control, the wheel turns as many notches as the distance
    // needs at once, a few short of it so the glide does not overshoot.
    std::optional<QRect> last;
    int lastClicks = 0;
    int pixelsPerNotch = 0;
    // With `notches` at 10 and no match in the tree, steps 0 to 9 wheel down and steps 10 to 29
    // wheel up, twice as many so that the search can pass its start. Step 30 turns nothing: it
    // only looks at what the last turn brought.
    for (int step = 0; step <= 3 * notches; ++step) {
        const QList<AtspiNode> found = showing(role, name);
        std::optional<bool> down;
        int clicks = 1;
        if (!found.isEmpty()) {
            const QRect at = settled(found.constFirst());
            // For a window from y 0 to 999 the body spans y 200 to 899. A centre at y 950 is
            // accepted only if the box is the same as at the previous sighting; on the first one
            // `last` is empty, so that way is closed.
            if (body.contains(at.center()) || (last == at && window->contains(at.center())))
                return found.constFirst();
            // If one click moved the control 120 px, the rate is 120, and a distance of 900 px
            // then gives 900 / 120 - 1 = 6 clicks. A control that did not move leaves the rate at
            // 0, so it is measured again next time.
            if (last && lastClicks > 0 && pixelsPerNotch == 0)
                pixelsPerNotch = std::abs(at.center().y() - last->center().y()) / lastClicks;
            const int distance = std::abs(at.center().y() - body.center().y());
            if (pixelsPerNotch > 0)
                clicks = std::clamp(distance / pixelsPerNotch - 1, 1, 12);
            last = at;
            down = at.center().y() > body.center().y();
        }
        const bool wheelDown = down.value_or(step < notches);
        if (step == 3 * notches
            || !runTool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(window->center().x()),
                QString::number(window->center().y()) })
            || !runTool({ QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(clicks),
                QStringLiteral("--delay"), QStringLiteral("40"), wheelDown ? QStringLiteral("5") : QStringLiteral("4") }))
            break;
        // Zero marks a turn made while the control was absent: no earlier position belongs to it,
        // so no rate may be taken from it.
        lastClicks = found.isEmpty() ? 0 : clicks;
        QTest::qWait(kPollMs * 2);
    }
    m_lastFailure = QStringLiteral("no \"%1\" control showed while the page was scrolled").arg(role);
    return std::nullopt;
}

QList<AtspiNode> A11yDriver::showing(const QString &role, const AtspiNameMatch &name)
{
    if (!attach(0))
        return {};
    return m_tree->find(role, name, true);
}

bool A11yDriver::clickAt(QPoint screenPoint)
{
    if (!runTool({ QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(screenPoint.x()),
            QString::number(screenPoint.y()) }))
        return false;
    // Where a hand would pause: the hover settles before the press.
    QTest::qWait(150);
    return runTool({ QStringLiteral("click"), QStringLiteral("1") });
}

bool A11yDriver::keys(const QStringList &keys)
{
    return runTool(QStringList { QStringLiteral("key"), QStringLiteral("--clearmodifiers") } + keys);
}

bool A11yDriver::type(const QString &text)
{
    return runTool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text });
}

bool A11yDriver::runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(m_xdotool, arguments);
    // A program that cannot be started also comes this way, since waitForFinished() returns false
    // for it. After kill(), the second wait collects the process before `tool` is destroyed.
    if (!tool.waitForFinished(kToolLimitMs)) {
        tool.kill();
        tool.waitForFinished();
        m_lastFailure = QStringLiteral("xdotool %1 did not end").arg(arguments.join(u' '));
        return false;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        m_lastFailure = QStringLiteral("xdotool %1 failed: %2")
                            .arg(arguments.join(u' '), QString::fromUtf8(tool.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace quorvalis::test
