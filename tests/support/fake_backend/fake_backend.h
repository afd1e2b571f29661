#pragma once

// The backend's stand-in: serves each backend role from fixture files, one
// route module per role, on a loopback address. Integration tests start it
// in-process; the fake_backend program runs the same thing standalone.

#include "support/fake_backend/fake_backend_role.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QHttpServer;

namespace quorvalis::test {

struct SignInHostState;

class FakeBackend : public QObject
{
    Q_OBJECT

public:
    explicit FakeBackend(QString fixturesDir, QObject *parent = nullptr);
    ~FakeBackend() override;

    // Every role this fake knows; the sign-in roles over `signInHost` when
    // given (a state the caller keeps), else over a fresh one.
    static std::unique_ptr<FakeBackend> withAllRoles(
        const QString &fixturesDir, std::shared_ptr<SignInHostState> signInHost = {});
    static QString defaultFixturesDir();

    void addRole(std::unique_ptr<FakeBackendRole> role);
    QStringList roles() const;
    // The first role of that class, or null.
    template<typename Role>
    Role *role() const
    {
        for (const auto &added : m_roles) {
            if (auto *found = dynamic_cast<Role *>(added.get()))
                return found;
        }
        return nullptr;
    }

    // Serves https with this certificate and key (PEM files) from the next
    // listen on; false when they cannot be read.
    bool useTls(const QString &certificatePem, const QString &keyPem);

    // Loopback addresses only; the port (0 picks one). Gives the port, or
    // 0 when it could not listen.
    quint16 listen(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    QUrl baseUrl() const;
    // "METHOD path" of every request served, in order.
    QStringList requestLog() const { return m_log; }
    // Called after every request served (the program saves its state file).
    void onRequestServed(std::function<void()> served) { m_served = std::move(served); }

private:
    QDir m_fixtures;
    std::unique_ptr<QHttpServer> m_server;
    std::vector<std::unique_ptr<FakeBackendRole>> m_roles;
    QHostAddress m_address;
    quint16 m_port = 0;
    bool m_tls = false;
    QStringList m_log;
    std::function<void()> m_served;
};

} // namespace quorvalis::test
