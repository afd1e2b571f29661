/*
 * Walks a peer's accessibility tree level by level over D-Bus and picks out the nodes that match a
 * role and a name. find() sends the state requests of a whole level before it waits for the first
 * reply, then does the same for role, name and children of the nodes it keeps, so a level costs
 * about two round trips instead of several per node. Replies pass through firstArgument() and then
 * complexArgument() or textIn(), which turn errors and wrong types into empty values. Nothing
 * found is kept between walks, so each call sees the tree as it is then.
 */
#include "support/a11y_driver/atspi_tree.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QSet>

#include <array>

namespace quorvalis::test {

QDBusArgument &operator<<(QDBusArgument &argument, const AtspiRef &ref)
{
    // Written as the structure (so), service then path. The reader below must take the fields in
    // the same order, and find() accepts GetChildren replies only as an array of this structure.
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, AtspiRef &ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

namespace {

constexpr auto kAccessible = "org.a11y.atspi.Accessible";
constexpr auto kComponent = "org.a11y.atspi.Component";
constexpr auto kNullPath = "/org/a11y/atspi/null";
constexpr uint kScreenCoordinates = 0;

QDBusMessage call(const AtspiRef &ref, const char *interface, const char *method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        ref.service, ref.path.path(), QString::fromLatin1(interface), QString::fromLatin1(method));
    message.setArguments(arguments);
    return message;
}

// The first argument of a reply, or an invalid value for an error, a
// time-out or no argument.
QVariant firstArgument(QDBusPendingCall &pending)
{
    // Blocks, but no longer than the time-out given to asyncCall() when the request was sent.
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

// A complex argument of exactly `signature`; null otherwise, so nothing is
// read as a type it is not.
std::optional<QDBusArgument> complexArgument(const QVariant &value, const char *signature)
{
    if (!value.canConvert<QDBusArgument>())
        return std::nullopt;
    QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String(signature))
        return std::nullopt;
    return argument;
}

bool showingIn(const QVariant &value)
{
    const std::optional<QDBusArgument> argument = complexArgument(value, "au");
    if (!argument)
        return false;
    // The states come as 32-bit words, and both wanted bits, 25 and 30, lie in the first, so the
    // rest is left unread. The mask is 0x42000000: a word of 0x40000000 has only VISIBLE and gives
    // false, as does an empty array, which leaves `low` at 0.
    uint low = 0;
    argument->beginArray();
    if (!argument->atEnd())
        *argument >> low;
    argument->endArray();
    constexpr uint wanted = (1u << kAtspiStateShowing) | (1u << kAtspiStateVisible);
    return (low & wanted) == wanted;
}

std::optional<QString> textIn(const QVariant &value, int maxChars)
{
    // Properties.Get wraps its value in a variant while GetRoleName answers with a plain string,
    // so one layer is taken off when present.
    QVariant text = value;
    if (text.canConvert<QDBusVariant>() && text.userType() == qMetaTypeId<QDBusVariant>())
        text = text.value<QDBusVariant>().variant();
    if (text.userType() != QMetaType::QString)
        return std::nullopt;
    QString result = text.toString();
    // Refused rather than cut, so a match never runs on part of a name.
    if (result.size() > maxChars)
        return std::nullopt;
    return result;
}

} // namespace

AtspiTree::AtspiTree(QDBusConnection connection, AtspiRef root, AtspiLimits limits)
    : m_connection(std::move(connection)), m_root(std::move(root)), m_limits(limits)
{
    qDBusRegisterMetaType<AtspiRef>();
    qDBusRegisterMetaType<QList<AtspiRef>>();
}

QList<AtspiNode> AtspiTree::find(
    const QString &role, const AtspiNameMatch &name, bool showingOnly, AtspiWalkReport *report) const
{
    AtspiWalkReport local;
    AtspiWalkReport &seen = report ? *report : local;
    seen = {};
    QList<AtspiNode> found;
    // Paths alone are enough as keys because children of other services are dropped. Holding the
    // root from the start keeps a peer whose children lead back to it from sending the walk round
    // in circles.
    QSet<QString> visited { m_root.path.path() };
    QList<AtspiNode> level { AtspiNode { m_root, {}, {}, false, 0 } };
    seen.visited = 1;

    const auto ask
        = [&](const AtspiRef &ref, const char *interface, const char *method, const QVariantList &arguments = {}) {
              return m_connection.asyncCall(call(ref, interface, method, arguments), m_limits.callTimeoutMs);
          };

    while (!level.isEmpty()) {
        QList<QDBusPendingCall> states;
        for (const AtspiNode &node : level)
            states.append(ask(node.ref, kAccessible, "GetState"));
        QList<AtspiNode> kept;
        for (qsizetype i = 0; i < level.size(); ++i) {
            const QVariant state = firstArgument(states[i]);
            // Without a reply the node counts as not showing: dropped when `showingOnly` is set,
            // otherwise kept and asked for the rest.
            if (!state.isValid())
                ++seen.failedCalls;
            level[i].showing = showingIn(state);
            if (level[i].showing || !showingOnly)
                kept.append(level[i]);
        }

        struct Asked
        {
            QDBusPendingCall role;
            QDBusPendingCall name;
            std::optional<QDBusPendingCall> children;
        };
        QList<Asked> asked;
        for (const AtspiNode &node : kept) {
            // A node at maxDepth is still read and can match, but its children are not asked for,
            // so the flag is set even if it has none.
            const bool deeper = node.depth < m_limits.maxDepth;
            if (!deeper)
                seen.depthCapped = true;
            asked.append({ ask(node.ref, kAccessible, "GetRoleName"),
                ask(node.ref, "org.freedesktop.DBus.Properties", "Get",
                    { QString::fromLatin1(kAccessible), QStringLiteral("Name") }),
                deeper ? std::optional(ask(node.ref, kAccessible, "GetChildren")) : std::nullopt });
        }

        QList<AtspiNode> next;
        for (qsizetype i = 0; i < kept.size(); ++i) {
            AtspiNode &node = kept[i];
            const std::optional<QString> nodeRole = textIn(firstArgument(asked[i].role), m_limits.maxNameChars);
            const std::optional<QString> nodeName = textIn(firstArgument(asked[i].name), m_limits.maxNameChars);
            // A node whose role or name cannot be read is left out of the result, yet its children
            // are still followed below.
            if (nodeRole && nodeName) {
                node.role = *nodeRole;
                node.name = *nodeName;
                if ((role.isEmpty() || node.role == role) && name(node.name))
                    found.append(node);
            }
            if (!asked[i].children)
                continue;
            const std::optional<QDBusArgument> children = complexArgument(firstArgument(*asked[i].children), "a(so)");
            if (!children) {
                ++seen.failedCalls;
                continue;
            }
            // Each beginArray() opens a reader that only endArray() frees,
            // so the array is closed even when a cap cuts it short.
            children->beginArray();
            int taken = 0;
            while (!children->atEnd()) {
                if (taken == m_limits.maxChildren) {
                    seen.childrenCapped = true;
                    break;
                }
                ++taken;
                AtspiRef child;
                *children >> child;
                // A child served elsewhere is another program's tree.
                if (child.service.isEmpty())
                    child.service = m_root.service;
                if (child.service != m_root.service || child.path.path() == QLatin1String(kNullPath)
                    || visited.contains(child.path.path()))
                    continue;
                // Tested just before a new node is added, so a tree of exactly maxNodes is not
                // reported as cut. Once the cap is reached no further nodes are queued, and the
                // outer loop ends after those already waiting.
                if (seen.visited == m_limits.maxNodes) {
                    seen.nodesCapped = true;
                    break;
                }
                visited.insert(child.path.path());
                ++seen.visited;
                next.append(AtspiNode { child, {}, {}, false, node.depth + 1 });
            }
            children->endArray();
        }
        level = std::move(next);
    }
    // Nodes nearer the root come first, so a caller that takes the first match gets one of the
    // shallowest.
    return found;
}

QRect AtspiTree::extents(const AtspiRef &ref) const
{
    QDBusPendingCall pending = m_connection.asyncCall(
        call(ref, kComponent, "GetExtents", { QVariant::fromValue(kScreenCoordinates) }), m_limits.callTimeoutMs);
    const std::optional<QDBusArgument> box = complexArgument(firstArgument(pending), "(iiii)");
    if (!box)
        return {};
    // The signature check above guarantees four integers, read in the order x, y, width, height
    // that QRect takes.
    std::array<int, 4> values {};
    box->beginStructure();
    for (int &value : values)
        *box >> value;
    box->endStructure();
    return QRect(values[0], values[1], values[2], values[3]);
}

} // namespace quorvalis::test
