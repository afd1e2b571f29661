/*
 * Loads a player's callout rules, layers unsaved built-in override edits over them and sends
 * changes to the remote source. Edits gather in m_pending until savePending() hands a copy to
 * saveBuiltinOverrides(), while the prompt operations send at once. Both roads meet in mutate(),
 * which runs the change and then replaces m_rules with a fresh read. A new token in updateAuth()
 * moves m_generation on, and the coroutines compare that number after their awaits before they
 * write to the object.
 */
#include "presentation/providers/coach_callouts_provider.h"

#include "core/errors/app_exception.h"

#include <QLoggingCategory>
#include <QPointer>

namespace quorvalis {

Q_LOGGING_CATEGORY(lcCoachCalloutsProvider, "quorvalis.callouts.provider")

namespace {

// One request at a time, in staging order; the first failure ends the walk.
QCoro::Task<> walkOverrides(
    std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QString token, CoachCalloutsProvider::Overrides entries)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString id = entries[i].first;
        const std::optional<BuiltinOverride> value = entries[i].second;
        // None and an empty override both mean going back to the built-in rule, so the stored
        // entry is deleted rather than overwritten with an empty one.
        if (!value || value->isEmpty())
            co_await remote->deleteBuiltinOverride(token, id);
        else
            co_await remote->putBuiltinOverride(token, id, *value);
    }
}

// Taking the action as a parameter keeps the std::function, and the values its lambda captured, in
// this coroutine's frame until the inner task ends.
QCoro::Task<> runAction(std::function<QCoro::Task<>(std::shared_ptr<CoachCalloutsRemoteDatasource>, QString)> action,
    std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QString token)
{
    co_await action(remote, token);
}

} // namespace

CoachCalloutsProvider::CoachCalloutsProvider(std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QObject *parent)
    : QObject(parent), m_remote(std::move(remote))
{
    if (!m_remote)
        m_remote
            = std::make_shared<CoachCalloutsRemoteDatasourceImpl>(CoachCalloutsRemoteDatasourceImpl::Dependencies {});
}

void CoachCalloutsProvider::updateAuth(const QString &token)
{
    // The same token passed again keeps the rules and the staged edits; only a different one
    // clears them.
    if (token != m_token) {
        m_token = token;
        m_rules.reset();
        m_pending.clear();
        // A load or change of the previous account no longer holds the flags.
        m_isLoading = false;
        m_isSaving = false;
        ++m_generation;
    }
    Q_EMIT authUpdated();
}

QCoro::Task<> CoachCalloutsProvider::loadRules(bool force)
{
    // Returns without a request or notification when signed out, when a load is already running,
    // or when rules are present and force is not set.
    if (m_token.isEmpty() || m_isLoading || (m_rules && !force))
        co_return;
    m_isLoading = true;
    m_loadError.reset();
    Q_EMIT changed();

    // The provider can be destroyed while the request runs, which turns the QPointer null. The
    // local shared_ptr keeps the remote source alive until the call ends.
    QPointer<CoachCalloutsProvider> self(this);
    const quint64 generation = m_generation;
    std::shared_ptr<CoachCalloutsRemoteDatasource> remote = m_remote;
    std::optional<CalloutRulesState> loaded;
    std::optional<QString> error;
    try {
        loaded = co_await remote->getRules(m_token);
    } catch (const AppException &failure) {
        error = failure.message();
    } catch (const std::exception &failure) {
        qCWarning(lcCoachCalloutsProvider).noquote()
            << QStringLiteral("[CoachCallouts] loadRules failed: ") + QString::fromUtf8(failure.what());
        error = kLoadFailedText;
    }
    // Tests self first, because m_generation cannot be read from a destroyed object. On a changed
    // account m_isLoading stays untouched: updateAuth() has already cleared it, and a newer load
    // may have set it again.
    if (!self || generation != m_generation)
        co_return;
    // A failed load leaves the earlier rules in place and only sets the error; a successful one
    // clears the error.
    if (loaded)
        m_rules = std::move(loaded);
    m_loadError = error;
    m_isLoading = false;
    Q_EMIT changed();
}

std::optional<BuiltinOverride> CoachCalloutsProvider::savedOverride(const QString &ruleId) const
{
    if (!m_rules)
        return std::nullopt;
    const auto it = m_rules->builtinOverrides.constFind(ruleId);
    if (it == m_rules->builtinOverrides.constEnd())
        return std::nullopt;
    return *it;
}

// A missing saved entry and an empty one count as equal. Clearing a rule that has no saved
// override is therefore no change, while clearing one that has an override is.
bool CoachCalloutsProvider::sameOverride(const BuiltinOverride &next, const std::optional<BuiltinOverride> &saved)
{
    const bool savedEmpty = !saved || saved->isEmpty();
    if (next.isEmpty())
        return savedEmpty;
    if (savedEmpty)
        return false;
    return next == *saved;
}

// Keeps at most one entry per rule. Staging the saved value again removes the entry, so going from
// saved A to B and back to A leaves nothing pending; a further edit replaces the value and keeps
// its place in the order.
void CoachCalloutsProvider::stageBuiltin(const QString &ruleId, const BuiltinOverride &value)
{
    const auto staged = std::find_if(
        m_pending.begin(), m_pending.end(), [&ruleId](const auto &entry) { return entry.first == ruleId; });
    if (sameOverride(value, savedOverride(ruleId))) {
        if (staged != m_pending.end())
            m_pending.erase(staged);
    } else if (staged != m_pending.end()) {
        staged->second = value;
    } else {
        m_pending.append({ ruleId, value });
    }
    Q_EMIT changed();
}

// A staged entry wins over the saved rule even when it is empty, so a staged deletion already
// shows as no override before it is saved.
std::optional<BuiltinOverride> CoachCalloutsProvider::effectiveOverride(const QString &ruleId) const
{
    for (const auto &entry : m_pending) {
        if (entry.first == ruleId)
            return entry.second;
    }
    return savedOverride(ruleId);
}

bool CoachCalloutsProvider::isBuiltinPending(const QString &ruleId) const
{
    return std::any_of(
        m_pending.cbegin(), m_pending.cend(), [&ruleId](const auto &entry) { return entry.first == ruleId; });
}

void CoachCalloutsProvider::discardPending()
{
    if (m_pending.isEmpty())
        return;
    m_pending.clear();
    Q_EMIT changed();
}

QCoro::Task<std::optional<QString>> CoachCalloutsProvider::savePending()
{
    if (m_pending.isEmpty())
        co_return std::nullopt;
    QPointer<CoachCalloutsProvider> self(this);
    const quint64 generation = m_generation;
    const Overrides copy = m_pending;
    std::optional<QString> error = co_await saveBuiltinOverrides(copy);
    // Clears the staging only after mutate() has stored the reloaded rules, so effectiveOverride()
    // does not fall back to the old values in between. On an error the staged edits stay for
    // another try.
    if (!error && self && generation == m_generation) {
        m_pending.clear();
        Q_EMIT changed();
    }
    co_return error;
}

// The change operations are plain functions that hand mutate a lambda owning
// copies of their arguments: GCC 12 copies by-value parameters of a coroutine
// awaited from another coroutine without taking a reference.
QCoro::Task<std::optional<QString>> CoachCalloutsProvider::saveBuiltinOverrides(Overrides overrides)
{
    return mutate([overrides](std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QString token) {
        return walkOverrides(std::move(remote), std::move(token), overrides);
    });
}

// Runs one change and then reads the rules again, so m_rules holds what the backend stored rather
// than a local guess. The error text is both the answer and the only failure report: m_loadError
// is left alone.
QCoro::Task<std::optional<QString>> CoachCalloutsProvider::mutate(Action action)
{
    // Answered before m_isSaving is set, so a signed-out call causes no notification.
    if (m_token.isEmpty())
        co_return kNotSignedInText;
    m_isSaving = true;
    Q_EMIT changed();

    QPointer<CoachCalloutsProvider> self(this);
    const quint64 generation = m_generation;
    std::shared_ptr<CoachCalloutsRemoteDatasource> remote = m_remote;
    // A copy, so the reload uses the same account as the action even if updateAuth() changes
    // m_token between the two requests.
    const QString token = m_token;
    std::optional<CalloutRulesState> reloaded;
    std::optional<QString> error;
    try {
        co_await runAction(std::move(action), remote, token);
        reloaded = co_await remote->getRules(token);
    } catch (const AppException &failure) {
        error = failure.message();
    } catch (const std::exception &failure) {
        qCWarning(lcCoachCalloutsProvider).noquote()
            << QStringLiteral("[CoachCallouts] mutation failed: ") + QString::fromUtf8(failure.what());
        error = CoachCalloutsRemoteDatasourceImpl::kSaveFailedText;
    }
    // The caller still learns how its own change ended, but the rules and m_isSaving now belong to
    // another account or no longer exist.
    if (!self || generation != m_generation)
        co_return error;
    if (!error)
        m_rules = std::move(reloaded);
    m_isSaving = false;
    Q_EMIT changed();
    co_return error;
}

QCoro::Task<std::optional<QString>> CoachCalloutsProvider::createConditionalPrompt(QStringList roles, QString text,
    ConditionalTrigger trigger, std::optional<bool> chime, std::optional<bool> quietGate)
{
    // The inner lambda captures nothing and takes everything as by-value parameters, so its
    // coroutine frame owns the texts, roles and remote pointer while the request runs.
    return mutate([=](std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QString token) {
        return [](std::shared_ptr<CoachCalloutsRemoteDatasource> r, QString t, QString text, ConditionalTrigger trigger,
                   QStringList roles, std::optional<bool> chime, std::optional<bool> quietGate) -> QCoro::Task<> {
            co_await r->createConditionalPrompt(t, text, trigger, roles, chime, quietGate);
        }(std::move(remote), std::move(token), text, trigger, roles, chime, quietGate);
    });
}

QCoro::Task<std::optional<QString>> CoachCalloutsProvider::updateConditionalPrompt(
    QString id, PromptChanges<ConditionalTrigger> changes)
{
    // The task is returned directly; id and changes live in the lambda that runAction() holds
    // until the request ends.
    return mutate([=](std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QString token) {
        return remote->updateConditionalPrompt(token, id, changes);
    });
}

QCoro::Task<std::optional<QString>> CoachCalloutsProvider::deleteConditionalPrompt(QString id)
{
    return mutate([=](std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QString token) {
        return remote->deleteConditionalPrompt(token, id);
    });
}

QCoro::Task<std::optional<QString>> CoachCalloutsProvider::createCustomPrompt(
    bool chime, bool quietGate, QStringList roles, QString text, CalloutTrigger trigger)
{
    return mutate([=](std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QString token) {
        return [](std::shared_ptr<CoachCalloutsRemoteDatasource> r, QString t, QString text, CalloutTrigger trigger,
                   QStringList roles, bool chime, bool quietGate) -> QCoro::Task<> {
            co_await r->createCustomPrompt(t, text, trigger, roles, chime, quietGate);
        }(std::move(remote), std::move(token), text, trigger, roles, chime, quietGate);
    });
}

QCoro::Task<std::optional<QString>> CoachCalloutsProvider::updateCustomPrompt(
    QString id, PromptChanges<CalloutTrigger> changes)
{
    return mutate([=](std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QString token) {
        return remote->updateCustomPrompt(token, id, changes);
    });
}

QCoro::Task<std::optional<QString>> CoachCalloutsProvider::deleteCustomPrompt(QString id)
{
    return mutate([=](std::shared_ptr<CoachCalloutsRemoteDatasource> remote, QString token) {
        return remote->deleteCustomPrompt(token, id);
    });
}

} // namespace quorvalis
