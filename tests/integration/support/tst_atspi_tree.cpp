// The accessibility walk against a hostile peer on the private session bus:
// a chain 10,000 deep, a node with 10,000 children, a 1 MiB name, a node
// that never answers, a cycle, replies of the wrong types and a hidden
// subtree. Each walk ends within its limits and still finds what lies
// within them.
#include "support/a11y_driver/atspi_tree.h"
#include "support/required_environment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTest>
#include <QThread>

using namespace quorvalis::test;

namespace {

constexpr int kChainLength = 10000;
constexpr int kWideChildren = 10000;
// 1 << 20 is 1,048,576 characters. Every one of them is an ASCII x, so the name takes the same
// number of bytes on the bus.
constexpr qsizetype kHugeName = 1 << 20;

// The canned answers of one node. A state, role or children value left invalid makes
// handleMessage() send an error reply, while silent suppresses the reply altogether.
struct PeerNode
{
    QVariant state;
    QVariant role;
    QVariant name;
    QVariant children;
    bool silent = false;
};

// Serves every path under /h from the path alone, so the chain and the wide
// node cost nothing until asked.
class HostilePeer final : public QDBusVirtualObject
{
public:
    QString service;

    QString introspect(const QString &) const override { return {}; }

    // Works out the node again for every call and picks the answer by member name alone. The
    // interface is not looked at, and Get returns the name whichever property was asked for.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const PeerNode node = nodeAt(message.path());
        // Returning true tells Qt that the call was dealt with, so Qt sends no error of its own
        // and the caller waits until its timeout runs out.
        if (node.silent)
            return true;
        QVariant answer;
        if (message.member() == QLatin1String("GetState"))
            answer = node.state;
        else if (message.member() == QLatin1String("GetRoleName"))
            answer = node.role;
        else if (message.member() == QLatin1String("Get"))
            answer = QVariant::fromValue(QDBusVariant(node.name));
        else if (message.member() == QLatin1String("GetChildren"))
            answer = node.children;
        // Reached for a member the peer does not know, and for a path nodeAt() does not know when
        // its state, role or children are asked for. The caller gets a prompt error here, unlike
        // with a silent node.
        if (!answer.isValid())
            return connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
        return connection.send(message.createReply(answer));
    }

private:
    static QVariant state(bool showing)
    {
        // Both flags go into the first of two 32-bit words, which works only while both constants
        // stay below 32. A node that is not showing sends two zero words.
        const uint bits = showing ? (1u << kAtspiStateShowing) | (1u << kAtspiStateVisible) : 0;
        return QVariant::fromValue(QList<uint> { bits, 0 });
    }

    // Each reference carries the peer's own bus name, so following a child leads back to this
    // object. The service field must therefore be set before the first call arrives.
    QVariant children(const QStringList &paths) const
    {
        QList<AtspiRef> refs;
        for (const QString &path : paths)
            refs.append({ service, QDBusObjectPath(path) });
        return QVariant::fromValue(refs);
    }

    PeerNode plain(const QString &role, const QString &name, const QStringList &kids = {}, bool showing = true) const
    {
        return { state(showing), role, name, children(kids) };
    }

    // Nothing is stored between calls. Even a GetState on /h/wide builds the list of 10,000 child
    // paths again.
    PeerNode nodeAt(const QString &path) const
    {
        if (path.startsWith(QLatin1String("/h/deep/"))) {
            // The prefix "/h/deep/" is 8 characters long, so "/h/deep/3" gives level 3 and its
            // only child is "/h/deep/4". Level 10,000 is the end: a button with no children.
            const int level = path.mid(8).toInt();
            if (level == kChainLength)
                return plain(QStringLiteral("push button"), QStringLiteral("Bottom"));
            return plain(QStringLiteral("filler"), QStringLiteral("level %1").arg(level),
                { QStringLiteral("/h/deep/%1").arg(level + 1) });
        }
        if (path == QLatin1String("/h/wide")) {
            QStringList kids;
            for (int i = 0; i < kWideChildren; ++i)
                kids.append(QStringLiteral("/h/wide/%1").arg(i));
            return plain(QStringLiteral("filler"), QStringLiteral("wide"), kids);
        }
        if (path.startsWith(QLatin1String("/h/wide/")))
            return plain(QStringLiteral("push button"), QStringLiteral("leaf ") + path.mid(8));
        // The oversized sibling is listed before /h/ok, so a walk in list order has to get past it
        // to find the button.
        if (path == QLatin1String("/h/huge"))
            return plain(QStringLiteral("filler"), QStringLiteral("huge"),
                { QStringLiteral("/h/huge/big"), QStringLiteral("/h/ok") });
        if (path == QLatin1String("/h/huge/big"))
            return plain(QStringLiteral("push button"), QString(kHugeName, u'x'));
        // The troublesome nodes come first and /h/ok last, so the test can only find Ok if none of
        // the others ends the walk.
        if (path == QLatin1String("/h/mixed"))
            return plain(QStringLiteral("filler"), QStringLiteral("mixed"),
                { QStringLiteral("/h/silent"), QStringLiteral("/h/cycle"), QStringLiteral("/h/mistyped"),
                    QStringLiteral("/h/hidden"), QStringLiteral("/h/ok") });
        if (path == QLatin1String("/h/silent"))
            return { {}, {}, {}, {}, true };
        // One child is the parent and the other is the node itself. A walk without a record of
        // visited nodes or a limit would never leave this loop.
        if (path == QLatin1String("/h/cycle"))
            return plain(QStringLiteral("filler"), QStringLiteral("cycle"),
                { QStringLiteral("/h/mixed"), QStringLiteral("/h/cycle") });
        // A text for the state, numbers for role and name, and plain strings where references
        // belong. The /h/ok in that list is not a usable child.
        if (path == QLatin1String("/h/mistyped"))
            return { QStringLiteral("showing"), 7, 5, QStringList { QStringLiteral("/h/ok") } };
        // Only this node is hidden; its child reports itself as showing. Inner therefore stays out
        // of a showing walk only if the walk stops at the hidden parent.
        if (path == QLatin1String("/h/hidden"))
            return plain(
                QStringLiteral("filler"), QStringLiteral("hidden"), { QStringLiteral("/h/hidden/inner") }, false);
        if (path == QLatin1String("/h/hidden/inner"))
            return plain(QStringLiteral("push button"), QStringLiteral("Inner"));
        if (path == QLatin1String("/h/ok"))
            return plain(QStringLiteral("push button"), QStringLiteral("Ok"));
        return { {}, {}, {}, {}, false };
    }
};

} // namespace

class AtspiTreeTest : public QObject
{
    Q_OBJECT

    QThread m_thread;
    HostilePeer *m_peer = nullptr;
    // A named connection separate from sessionBus(), so the walk and the peer are two clients of
    // the bus and the calls between them really cross it.
    QString m_peerConnection = QStringLiteral("hostile-atspi-peer");

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QUORVALIS_SKIP_UNAVAILABLE(
                QStringLiteral("no session bus: the suite runs under tests/integration/auth/run_with_keyring.sh"));
        // Both types must be registered before a reply is sent, because Qt cannot marshal a
        // reference or a list of them from a QVariant otherwise.
        qDBusRegisterMetaType<AtspiRef>();
        qDBusRegisterMetaType<QList<AtspiRef>>();
        QDBusConnection peer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_peerConnection);
        QVERIFY(peer.isConnected());
        // Answers come from a thread of their own: the walk waits on the
        // test's thread.
        m_peer = new HostilePeer;
        m_peer->service = peer.baseService();
        // SubPath routes every path below /h to this one object, which is why nodes need no
        // registration of their own.
        QVERIFY(peer.registerVirtualObject(QStringLiteral("/h"), m_peer, QDBusConnection::SubPath));
        m_thread.start();
        // Only the thread that owns an object may push it to another, and only while it has no
        // parent. That is why the peer is created without one and deleted by hand.
        m_peer->moveToThread(&m_thread);
    }

    void cleanupTestCase()
    {
        // The order matters: first the connection goes, then the thread is stopped and joined, and
        // only then is the peer deleted, when no thread can still be running its code.
        QDBusConnection::disconnectFromBus(m_peerConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_peer;
    }

    void walkEndsWithinItsLimits_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("showingOnly");
        QTest::addColumn<bool>("found");
        // Names the one cap the report must show, "depth" or "children". Empty means that neither
        // may be reported.
        QTest::addColumn<QString>("cut");

        const QString button = QStringLiteral("push button");
        // This row expects a match and the depth flag together, so a walk that stopped at its
        // first match near the top would fail it.
        QTest::addRow("chain: a near level is found")
            << "/h/deep/0" << QStringLiteral("filler") << "level 3" << true << true << "depth";
        QTest::addRow("chain: its far end lies beyond the depth cap")
            << "/h/deep/0" << button << "Bottom" << true << false << "depth";
        QTest::addRow("wide: an early child is found")
            << "/h/wide" << button << "leaf 10" << true << true << "children";
        QTest::addRow("wide: a late child lies beyond the child cap")
            << "/h/wide" << button << "leaf 9999" << true << false << "children";
        // The searched name equals the peer's name character for character. A comparison of the
        // full texts would match, so finding nothing shows that the oversized name was dropped.
        QTest::addRow("huge: a 1 MiB name is never compared")
            << "/h/huge" << button << QString(kHugeName, u'x') << true << false << QString();
        QTest::addRow("huge: its sibling is found") << "/h/huge" << button << "Ok" << true << true << QString();
        QTest::addRow("silent, cyclic and mistyped peers: a sibling is found")
            << "/h/mixed" << button << "Ok" << true << true << QString();
        QTest::addRow("hidden: a showing walk does not enter it")
            << "/h/mixed" << button << "Inner" << true << false << QString();
        QTest::addRow("hidden: it is in the tree") << "/h/mixed" << button << "Inner" << false << true << QString();
    }

    void walkEndsWithinItsLimits()
    {
        QFETCH(QString, root);
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(bool, showingOnly);
        QFETCH(bool, found);
        QFETCH(QString, cut);

        AtspiLimits limits;
        // Each call to the silent node costs this long, so a short timeout keeps the /h/mixed rows
        // quick.
        limits.callTimeoutMs = 500;
        const AtspiTree tree(
            QDBusConnection::sessionBus(), AtspiRef { m_peer->service, QDBusObjectPath(root) }, limits);
        AtspiWalkReport report;
        const QList<AtspiNode> nodes = tree.find(role, atspiNamed(name), showingOnly, &report);
        QCOMPARE(!nodes.isEmpty(), found);
        if (found) {
            QCOMPARE(nodes.constFirst().role, role);
            QCOMPARE(nodes.constFirst().name, name);
        }
        // Both flags are compared in both directions, so a cap reported without cause fails as
        // well as one that is missing.
        QCOMPARE(report.depthCapped, cut == QLatin1String("depth"));
        QCOMPARE(report.childrenCapped, cut == QLatin1String("children"));
        QVERIFY(report.visited <= limits.maxNodes);
        if (root == QLatin1String("/h/mixed"))
            QVERIFY2(report.failedCalls > 0, "the silent and mistyped nodes were not counted as failed");
    }

    // Past the node cap the walk stops even though every node it meets has
    // more children.
    void nodeCapEndsAWideWalk()
    {
        AtspiLimits limits;
        // Lower than the index in "leaf 600", so a walk in child order uses up its nodes before it
        // gets to that leaf.
        limits.maxNodes = 500;
        const AtspiTree tree(QDBusConnection::sessionBus(),
            AtspiRef { m_peer->service, QDBusObjectPath(QStringLiteral("/h/wide")) }, limits);
        AtspiWalkReport report;
        QVERIFY(
            tree.find(QStringLiteral("push button"), atspiNamed(QStringLiteral("leaf 600")), true, &report).isEmpty());
        QVERIFY(report.nodesCapped);
        QCOMPARE(report.visited, limits.maxNodes);
    }
};

QTEST_GUILESS_MAIN(AtspiTreeTest)
#include "tst_atspi_tree.moc"
