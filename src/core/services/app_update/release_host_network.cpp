/*
 * Adds the certificates of one PEM file to the authorities that https requests through this
 * manager accept. The constructor reads the file once, and createRequest applies the result to
 * each request.
 */
#include "core/services/app_update/release_host_network.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSslConfiguration>

Q_LOGGING_CATEGORY(lcReleaseNetwork, "quorvalis.app_update.network")

namespace quorvalis {

ReleaseHostNetwork::ReleaseHostNetwork(const QString &caFile, QObject *parent) : QNetworkAccessManager(parent)
{
    if (caFile.isEmpty())
        return;
    QFile file(caFile);
    // The limit is 1048576 bytes, and a file of exactly that size is still read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20)) {
        qCWarning(lcReleaseNetwork).noquote() << "[UpdateService] release host CA file unreadable:" << caFile;
        return;
    }
    m_extra = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
}

QNetworkReply *ReleaseHostNetwork::createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    if (m_extra.isEmpty() || request.url().scheme() != QLatin1String("https"))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // The caller's request is const, so a copy carries the extended list; its other TLS settings
    // are kept.
    QNetworkRequest trusted(request);
    QSslConfiguration config = trusted.sslConfiguration();
    config.addCaCertificates(m_extra);
    trusted.setSslConfiguration(config);
    return QNetworkAccessManager::createRequest(op, trusted, outgoingData);
}

} // namespace quorvalis
