/*
 * Computes SHA-256 digests of bytes fed in pieces, of one buffer or of a whole file. A Sha256
 * object owns one OpenSSL context, made ready on construction and again after each result, so one
 * object can hash several inputs in turn. OpenSSL failures surface as exceptions, while a file
 * that cannot be read gives no value.
 */
#include "core/utils/sha256.h"

#include <QFile>

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

namespace quorvalis {

namespace {

constexpr qint64 kFileBlock = 1 << 20;

void start(EVP_MD_CTX *context)
{
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 cannot start");
}

} // namespace

Sha256::Sha256() : m_context(EVP_MD_CTX_new())
{
    if (!m_context)
        throw std::bad_alloc();
    start(m_context);
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context);
}

void Sha256::addData(QByteArrayView bytes)
{
    if (EVP_DigestUpdate(m_context, bytes.data(), size_t(bytes.size())) != 1)
        throw std::runtime_error("SHA-256 update failed");
}

QByteArray Sha256::result()
{
    // Sized for the largest digest OpenSSL supports; the length it reports, 32 for SHA-256, cuts
    // off the rest below.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context, reinterpret_cast<unsigned char *>(digest.data()), &length) != 1)
        throw std::runtime_error("SHA-256 cannot finish");
    digest.truncate(int(length));
    start(m_context);
    return digest;
}

QByteArray Sha256::hash(QByteArrayView bytes)
{
    Sha256 hasher;
    hasher.addData(bytes);
    return hasher.result();
}

std::optional<QString> sha256HexOfFile(const QString &path)
{
    // Unbuffered: the blocks go from the kernel straight into our buffer.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    Sha256 hasher;
    QByteArray block(kFileBlock, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        // A negative count is a read error and zero is the end of the file, so the hash of a
        // partly read file is not returned.
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        // Only the first `got` bytes are new; after a short read the rest of the block still holds
        // older data.
        hasher.addData(QByteArrayView(block.constData(), got));
    }
    return QString::fromLatin1(hasher.result().toHex());
}

} // namespace quorvalis
