#pragma once

#include <QString>
#include <qcorotask.h>

#include <optional>

namespace quorvalis {

class StorageService;

// Where the per-install GSI token is kept.
class GsiAuthTokenStore
{
public:
    virtual ~GsiAuthTokenStore() = default;
    virtual std::optional<QString> read() const = 0;
    // True when stored.
    virtual QCoro::Task<bool> write(QString token) = 0;
};

// "gsi_auth_token" in the "gsi_box" of the key-value store.
class BoxGsiAuthTokenStore final : public GsiAuthTokenStore
{
public:
    explicit BoxGsiAuthTokenStore(StorageService &storage) : m_storage(storage) { }
    std::optional<QString> read() const override;
    QCoro::Task<bool> write(QString token) override;

private:
    StorageService &m_storage;
};

} // namespace quorvalis
