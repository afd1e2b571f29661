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
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace quorvalis {

class InstanceHandover : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kCallbackScheme = "quorvalis";
    static constexpr qsizetype kMaxLinkBytes = 8192;
    static constexpr std::chrono::milliseconds kClientLimit { 3000 };

    explicit InstanceHandover(QString serverName, QObject *parent = nullptr);
    ~InstanceHandover() override;

    // One name per application-support folder, so copies that use
    // different data never meet.
    static QString serverNameFor(const QString &applicationSupportPath);

    // The first argument that is a callback link, if any.
    static std::optional<QString> callbackLinkIn(const QStringList &arguments);
    static bool isCallbackLink(const QString &text);

    // The second process: true when a running copy took the link. Blocks for
    // at most kClientLimit (there is no event loop yet at that point).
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

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

} // namespace quorvalis
