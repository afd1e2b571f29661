/*
 * Reads, writes and deletes keyring entries by turning QtKeychain's signal-driven jobs into
 * awaitable tasks. Each operation creates a job, sets its key and passes it to runJob, which
 * returns a copy of the outcome. The operation then sorts that outcome into a result or a
 * SecureCredentialStoreError raised by fail.
 */
#include "core/services/credentials/keychain_credential_store.h"

#include <qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace quorvalis {

namespace {

struct JobOutcome
{
    // Stays false on a time-out, when the error field still reads NoError; callers therefore have
    // to test both.
    bool answered = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString textData;
};

// Runs a prepared job and waits for it. The job deletes itself when it
// finishes, so its outcome is copied at the signal's moment, and one that
// outlives its limit is left to finish on its own.
QCoro::Task<JobOutcome> runJob(QKeychain::Job *job, std::chrono::milliseconds limit)
{
    // Shared with the slot, because a job that finishes after the limit still writes here when
    // this coroutine is gone.
    auto outcome = std::make_shared<JobOutcome>();
    // Connected before the wait below, so the fields are filled by the time the coroutine resumes
    // on the same signal.
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job *done) {
        outcome->error = done->error();
        outcome->errorText = done->errorString();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(done))
            outcome->textData = read->textData();
    });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    outcome->answered = (co_await qCoro(job, &QKeychain::Job::finished, limit)).has_value();
    co_return *outcome;
}

[[noreturn]] void fail(const QString &what, const QString &key, const JobOutcome &outcome)
{
    // A time-out leaves errorText empty, so it gets its own wording.
    const QString reason = outcome.answered ? outcome.errorText : QStringLiteral("no answer from the keyring");
    throw SecureCredentialStoreError(what + QStringLiteral(" of ") + key + QStringLiteral(" failed: ") + reason);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds jobLimit)
    : m_service(std::move(service)), m_jobLimit(jobLimit)
{ }

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    // The job may already have deleted itself after this await; use the outcome, not the pointer.
    const JobOutcome outcome = co_await runJob(job, m_jobLimit);
    // A missing entry is an ordinary answer here and must be sorted out before the general error
    // test.
    if (outcome.answered && outcome.error == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (!outcome.answered || outcome.error != QKeychain::NoError)
        fail(QStringLiteral("read"), key, outcome);
    co_return outcome.textData;
}

QCoro::Task<> KeychainCredentialStore::write(const QString &key, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    const JobOutcome outcome = co_await runJob(job, m_jobLimit);
    if (!outcome.answered || outcome.error != QKeychain::NoError)
        fail(QStringLiteral("write"), key, outcome);
}

QCoro::Task<> KeychainCredentialStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const JobOutcome outcome = co_await runJob(job, m_jobLimit);
    // The entry is already absent, which is the state the caller asked for.
    if (outcome.answered && outcome.error == QKeychain::EntryNotFound)
        co_return;
    if (!outcome.answered || outcome.error != QKeychain::NoError)
        fail(QStringLiteral("delete"), key, outcome);
}

} // namespace quorvalis

namespace quorvalis {

SecureCredentialStore &systemSecureCredentialStore()
{
    // Uses the constructor's default service name and 15 s job limit.
    static KeychainCredentialStore store;
    return store;
}

} // namespace quorvalis
