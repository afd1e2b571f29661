#include "runner/instance_handover.h"

#include "native/local_peer.h"
#include "native/user_pipe_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcHandover, "quorvalis.handover")
constexpr QByteArrayView kAck = "ok\n";
#ifdef Q_OS_UNIX
// A socket address holds at most 108 bytes on Linux and 104 elsewhere,
// the terminating zero included.
constexpr qsizetype kMaxSocketPathBytes = 104;
#endif
} // namespace

InstanceHandover::InstanceHandover(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{ }

InstanceHandover::~InstanceHandover()
{
#ifdef Q_OS_WIN
    m_pipe.reset();
#endif
}

QString InstanceHandover::serverNameFor(const QString &applicationSupportPath)
{
    const QString folder = QDir::cleanPath(QFileInfo(applicationSupportPath).absoluteFilePath());
#ifdef Q_OS_UNIX
    // In the folder itself: a copy started by a desktop launcher shares the
    // folder (the link entry carries it) but not always the runtime folder.
    // Only while no other account can create files there; a shared folder,
    // or a path too long for a socket address, falls back to the runtime
    // folder below.
    const QString inFolder = folder + QStringLiteral("/handover.sock");
    const QFileInfo info(folder);
    const bool ownFolder = info.isDir() && info.ownerId() == uint(::getuid())
        && !(info.permissions() & (QFile::WriteGroup | QFile::WriteOther));
    if (ownFolder && inFolder.toLocal8Bit().size() < kMaxSocketPathBytes)
        return inFolder;
#endif
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString name = QStringLiteral("quorvalis-handover-") + QString::fromLatin1(digest);
#ifdef Q_OS_UNIX
    // A bare name resolves in the shared temporary folder, where another
    // account could bind it first and be handed the sign-in link. The
    // runtime folder is this user's alone (checked by Qt when it resolves it).
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return runtime + u'/' + name;
#endif
    return name;
}

bool InstanceHandover::isCallbackLink(const QString &text)
{
    QString link = text;
    if (link.size() >= 2 && link.startsWith(u'"') && link.endsWith(u'"'))
        link = link.mid(1, link.size() - 2);
    const QUrl url(link, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String(kCallbackScheme);
}

std::optional<QString> InstanceHandover::callbackLinkIn(const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        if (isCallbackLink(argument))
            return argument;
    }
    return std::nullopt;
}

bool InstanceHandover::handOver(const QString &serverName, const QString &link)
{
    const QByteArray bytes = link.toUtf8();
    if (bytes.size() > kMaxLinkBytes || bytes.contains('\n'))
        return false;
    const int limit = static_cast<int>(kClientLimit.count());
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(limit))
        return false;
    // The sign-in link carries a session token: a listener that another
    // account set up under this name must not be handed it.
    if (!native::localPeerIsCurrentUser(socket.socketDescriptor(), native::PeerEnd::server)) {
        qCWarning(lcHandover) << "hand-over refused: the listener does not run as this user";
        return false;
    }
    socket.write(bytes + '\n');
    if (!socket.waitForBytesWritten(limit))
        return false;
    QByteArray reply;
    while (reply.size() < kAck.size() && socket.waitForReadyRead(limit))
        reply += socket.readAll();
    return reply.startsWith(kAck);
}

bool InstanceHandover::listen()
{
#ifdef Q_OS_WIN
    // QLocalServer cannot refuse remote clients nor claim the name as its
    // first instance; the native server does both, for this user only.
    if (m_pipe)
        return true;
    native::UserPipeServer::Options options;
    options.name = (QStringLiteral("\\\\.\\pipe\\") + m_serverName).toStdString();
    options.maxLineBytes = std::size_t(kMaxLinkBytes);
    options.lineLimit = kLineLimit;
    // On the server's thread; the destructor stops that thread before this
    // object goes, and a queued call to a gone object is dropped.
    options.onLine = [this](const std::string &line) -> std::string {
        const std::optional<QString> link = acceptedLink(QByteArray::fromStdString(line));
        if (!link)
            return {};
        QMetaObject::invokeMethod(
            this, [this, value = *link] { Q_EMIT linkReceived(value); }, Qt::QueuedConnection);
        return std::string(kAck.data(), std::size_t(kAck.size()));
    };
    std::string failure;
    m_pipe = native::UserPipeServer::start(std::move(options), failure);
    if (!m_pipe)
        qCWarning(lcHandover) << "hand-over server not listening:" << QString::fromStdString(failure);
    return m_pipe != nullptr;
#else
    if (m_server)
        return true;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceHandover::onNewConnection);
    if (m_server->listen(m_serverName))
        return true;
    // We hold the single-instance lock, so a socket that is in the way was
    // left by a copy that crashed.
    QLocalServer::removeServer(m_serverName);
    if (m_server->listen(m_serverName))
        return true;
    qCWarning(lcHandover) << "hand-over server not listening:" << m_server->errorString();
    return false;
#endif
}

void InstanceHandover::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto *deadline = new QTimer(socket);
        deadline->setObjectName(QStringLiteral("lineDeadline"));
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            qCWarning(lcHandover) << "hand-over closed: no full line within" << kLineLimit.count() << "ms";
            socket->abort();
        });
        deadline->start(kLineLimit);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void InstanceHandover::onReadyRead(QLocalSocket *socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype newline = buffer.indexOf('\n');
    if (newline < 0) {
        if (buffer.size() > kMaxLinkBytes) {
            qCWarning(lcHandover) << "hand-over refused: link too long";
            socket->abort();
            return;
        }
        socket->setProperty("buffer", buffer);
        return;
    }
    if (auto *deadline = socket->findChild<QTimer *>(QStringLiteral("lineDeadline")))
        deadline->stop();
    const std::optional<QString> link = acceptedLink(buffer.left(newline));
    if (!link) {
        socket->abort();
        return;
    }
    socket->write(kAck.data(), kAck.size());
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT linkReceived(*link);
}

std::optional<QString> InstanceHandover::acceptedLink(const QByteArray &line)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString link = decoder(line);
    if (decoder.hasError() || line.size() > kMaxLinkBytes || !isCallbackLink(link)) {
        qCWarning(lcHandover) << "hand-over refused: not a callback link";
        return std::nullopt;
    }
    return link;
}

} // namespace quorvalis
