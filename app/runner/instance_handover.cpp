#include "runner/instance_handover.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUrl>
#include <QVariant>

namespace quorvalis {

namespace {
Q_LOGGING_CATEGORY(lcHandover, "quorvalis.handover")
constexpr QByteArrayView kAck = "ok\n";
} // namespace

InstanceHandover::InstanceHandover(QString serverName, QObject *parent)
    : QObject(parent), m_serverName(std::move(serverName))
{ }

InstanceHandover::~InstanceHandover() = default;

QString InstanceHandover::serverNameFor(const QString &applicationSupportPath)
{
    const QByteArray digest
        = QCryptographicHash::hash(applicationSupportPath.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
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
}

void InstanceHandover::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
    const QByteArray line = buffer.left(newline);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString link = decoder(line);
    if (decoder.hasError() || line.size() > kMaxLinkBytes || !isCallbackLink(link)) {
        qCWarning(lcHandover) << "hand-over refused: not a callback link";
        socket->abort();
        return;
    }
    socket->write(kAck.data(), kAck.size());
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT linkReceived(link);
}

} // namespace quorvalis
