#pragma once

// Reads an accessibility tree over AT-SPI: from one node, breadth first,
// asking each node of a level at once. The peer is outside input: a tree
// of any depth or width, names of any length, replies of the wrong type or
// none at all; the walk keeps to its limits and every call to its time-out,
// so it ends whatever the peer serves.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

namespace quorvalis::test {

// One child reference of GetChildren: the connection serving it, its path.
struct AtspiRef
{
    QString service;
    QDBusObjectPath path;

    friend bool operator==(const AtspiRef &, const AtspiRef &) = default;
};

QDBusArgument &operator<<(QDBusArgument &argument, const AtspiRef &ref);
const QDBusArgument &operator>>(const QDBusArgument &argument, AtspiRef &ref);

// The state bits the walk reads (AT-SPI's state numbering).
inline constexpr int kAtspiStateShowing = 25;
inline constexpr int kAtspiStateVisible = 30;

struct AtspiLimits
{
    // A Qt Quick window nests a few dozen levels; far beyond that is a
    // peer that never ends.
    int maxDepth = 64;
    int maxNodes = 5000;
    int maxChildren = 2000;
    // Longer names are never compared (nor kept).
    int maxNameChars = 4096;
    int callTimeoutMs = 2000;
};

struct AtspiNode
{
    AtspiRef ref;
    QString role;
    QString name;
    // Both SHOWING and VISIBLE: a page kept alive behind another stays in
    // the tree with neither.
    bool showing = false;
    int depth = 0;
};

// What one walk met, for a caller that wants to tell "absent" from "cut off".
struct AtspiWalkReport
{
    int visited = 0;
    bool depthCapped = false;
    bool nodesCapped = false;
    bool childrenCapped = false;
    int failedCalls = 0;
};

using AtspiNameMatch = std::function<bool(const QString &)>;

inline AtspiNameMatch atspiNamed(const QString &name)
{
    return [name](const QString &candidate) { return candidate == name; };
}
inline AtspiNameMatch atspiNameStarting(const QString &prefix)
{
    return [prefix](const QString &candidate) { return candidate.startsWith(prefix); };
}
inline AtspiNameMatch atspiNameEnding(const QString &suffix)
{
    return [suffix](const QString &candidate) { return candidate.endsWith(suffix); };
}

class AtspiTree
{
public:
    AtspiTree(QDBusConnection connection, AtspiRef root, AtspiLimits limits = {});

    // Every node of `role` (any role when empty) whose name matches; with
    // `showingOnly`, the walk does not enter a node that is not showing (its
    // children cannot show either), which also keeps hidden pages cheap.
    QList<AtspiNode> find(
        const QString &role, const AtspiNameMatch &name, bool showingOnly, AtspiWalkReport *report = nullptr) const;

    // The node's box in screen coordinates; null when it has none or the
    // reply is unusable.
    QRect extents(const AtspiRef &ref) const;

    const AtspiRef &root() const { return m_root; }
    const AtspiLimits &limits() const { return m_limits; }

private:
    QDBusConnection m_connection;
    AtspiRef m_root;
    AtspiLimits m_limits;
};

} // namespace quorvalis::test

Q_DECLARE_METATYPE(quorvalis::test::AtspiRef)
