#pragma once

// Which client this is, sent as headers to the product's backend hosts only
// (never to loopback, never to outside services).

#include "core/network/http_interceptor.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

// Raw facts of the platform that detect() reads; a test hands in its own.
struct PlatformFacts
{
    QString osName; // "windows", "linux"
    QString osVersion; // free text holding a version
    QString abi; // "<os>_<arch>", such as windows_x64
};

class ClientIdentity
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    std::optional<QString> appVersion;
    std::optional<qint64> patch;
    QString os = QStringLiteral("unknown");
    std::optional<QString> osVersion;
    std::optional<QString> arch;

    // The process-wide identity; the first read fills it with detect().
    static ClientIdentity current();
    static void setCurrent(ClientIdentity identity);

    static ClientIdentity detect();
    static ClientIdentity detect(const std::function<PlatformFacts()> &facts);
    static PlatformFacts platformFacts();

    // Awaits each source in turn; one that fails or gives none leaves its
    // field as it was. Never fails.
    static QCoro::Task<> initialize(std::function<QCoro::Task<std::optional<QString>>()> versionSource,
        std::function<QCoro::Task<std::optional<qint64>>()> patchSource);

    Headers headers() const;
    QString userAgent() const;

    static std::optional<QString> sanitize(const std::optional<QString> &text);
    static std::optional<QString> parseOsVersion(const QString &os, const QString &versionText);
    static QString archFromAbi(const QString &abi);
};

// The hosts of the product's backend base addresses, lower case, built once
// from configuration at first use.
QSet<QString> backendHostSet();
// Rebuilds the set from the current configuration (tests change it).
void resetBackendHostSet();

bool isQuorvalisBackendHost(const QString &host);
ClientIdentity::Headers clientIdentityHeadersFor(const QUrl &uri);

// Adds the identity headers to requests bound for a backend host.
class ClientIdentityInterceptor final : public HttpInterceptor
{
public:
    explicit ClientIdentityInterceptor(std::function<ClientIdentity()> identity = &ClientIdentity::current);

    bool handlesRequests() const override { return true; }
    QCoro::Task<InterceptStep> onRequest(const HttpRequestPtr &request) override;

private:
    std::function<ClientIdentity()> m_identity;
};

} // namespace quorvalis
