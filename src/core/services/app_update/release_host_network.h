#pragma once

// The network access of the release downloads. Besides the system's trust,
// certificates chaining to the CA file of the release host's setting are
// accepted, for this manager's requests only.

#include <QList>
#include <QNetworkAccessManager>
#include <QSslCertificate>

namespace quorvalis {

class ReleaseHostNetwork : public QNetworkAccessManager
{
    Q_OBJECT

public:
    // `caFile`: a PEM file (at most 1 MiB); empty or unreadable adds nothing.
    explicit ReleaseHostNetwork(const QString &caFile, QObject *parent = nullptr);

    const QList<QSslCertificate> &extraAuthorities() const { return m_extra; }

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;

private:
    QList<QSslCertificate> m_extra;
};

} // namespace quorvalis
