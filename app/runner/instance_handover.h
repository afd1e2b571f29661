#pragma once

// A second copy of the application that was started with a sign-in callback
// link (the browser opens the link with the application) hands the link to
// the running copy over a local socket and exits, before it tries the
// single-instance lock; otherwise every browser sign-in would meet the
// storage-locked screen. The socket is reachable by the same user only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace quorvalis {

namespace native {
class UserPipeServer;
}

class InstanceHandover : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kCallbackScheme = "quorvalis";
    static constexpr qsizetype kMaxLinkBytes = 8192;
    static constexpr std::chrono::milliseconds kClientLimit { 3000 };
    // A connection that has not sent its whole line by then is closed, so a
    // silent or trickling client cannot hold the server's sockets.
    static constexpr std::chrono::milliseconds kLineLimit { 2000 };

    explicit InstanceHandover(QString serverName, QObject *parent = nullptr);
    ~InstanceHandover() override;

    // One name per application-support folder, so copies that use
    // different data never meet.
    static QString serverNameFor(const QString &applicationSupportPath);

    // The first argument that is a callback link, if any.
    static std::optional<QString> callbackLinkIn(const QStringList &arguments);
    static bool isCallbackLink(const QString &text);

    // The second process: true when a running copy took the link. Blocks for
    // at most kClientLimit (there is no event loop yet at that point). The
    // link is written only to a server that runs as this user.
    static bool handOver(const QString &serverName, const QString &link);

    // The running copy: listens until destroyed. Call only while holding
    // the single-instance lock: a leftover socket of a crashed copy is
    // removed first.
    bool listen();

Q_SIGNALS:
    void linkReceived(const QString &link);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    // The link of one received line, or empty (logged) when it is none.
    static std::optional<QString> acceptedLink(const QByteArray &line);

    QString m_serverName;
    QLocalServer *m_server = nullptr;
#ifdef Q_OS_WIN
    std::unique_ptr<native::UserPipeServer> m_pipe;
#endif
};

} // namespace quorvalis
