#pragma once

#include "core/services/storage/signup_completion_store.h"

namespace quorvalis {

class StorageService;

// The sign-up completion marks in "eula_box". Holds no state of its own: it
// forwards to the given StorageService, or to StorageService::instance().
class BoxSignupCompletionStore final : public SignupCompletionStore
{
public:
    explicit BoxSignupCompletionStore(StorageService *storage = nullptr) : m_storage(storage) { }

    QCoro::Task<> markComplete(const QString &steamId) const override;
    bool isComplete(const QString &steamId) const override;
    QCoro::Task<> clear(const QString &steamId) const override;

private:
    StorageService &storage() const;

    StorageService *m_storage;
};

} // namespace quorvalis
