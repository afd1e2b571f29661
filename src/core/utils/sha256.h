#pragma once

// SHA-256 through OpenSSL's EVP interface, which uses the processor's SHA
// instructions where it has them. Every hash of downloaded bytes goes
// through here.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

struct evp_md_ctx_st;

namespace quorvalis {

class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView bytes);
    // The 32-byte digest of everything added; the hasher starts over afterwards.
    QByteArray result();

    static QByteArray hash(QByteArrayView bytes);

private:
    evp_md_ctx_st *m_context;
};

// The lowercase hex SHA-256 of a file, read with blocking calls; none when
// the file cannot be read.
std::optional<QString> sha256HexOfFile(const QString &path);

} // namespace quorvalis
