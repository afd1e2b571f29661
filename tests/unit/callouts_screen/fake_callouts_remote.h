/*
 * Stands in for the remote datasource and answers each request at once, with no event loop or
 * timer involved. Override writes change the same rules that the next load returns, so a test can
 * save, reload and see the effect. Loads and override calls are logged in call order before a
 * requested failure is thrown, so refused ones appear in the log too. Creates, updates and deletes
 * of prompts complete without touching the rules.
 */
#pragma once

// A callouts backend in memory: rules to hand out, overrides stored as the
// backend would, and failures on request. Every call is recorded.

#include "core/errors/app_exception.h"
#include "data/datasources/remote/coach_callouts_remote_datasource.h"

#include <QStringList>

namespace quorvalis::test {

class FakeCalloutsRemote final : public CoachCalloutsRemoteDatasource
{
public:
    CalloutRulesState rules;
    QStringList calls;
    // Thrown by the next load, or by every override write while set.
    std::optional<QString> loadFailure;
    std::optional<QString> saveFailure;

    QCoro::Task<CalloutRulesState> getRules(QString) override
    {
        calls << QStringLiteral("GET rules");
        if (loadFailure) {
            // The exchange empties the request before the throw, so one failed load is followed by
            // one that works, as a retry test needs. A save failure is not cleared this way.
            const QString message = *std::exchange(loadFailure, std::nullopt);
            throw ServerException(message);
        }
        co_return rules;
    }
    QCoro::Task<> putBuiltinOverride(QString, QString ruleId, BuiltinOverride fields) override
    {
        calls << QStringLiteral("PUT ") + ruleId;
        if (saveFailure)
            throw ServerException(*saveFailure);
        // Reached only past the failure check: a refused write leaves the stored overrides as they
        // were.
        rules.builtinOverrides.insert(ruleId, fields);
        co_return;
    }
    QCoro::Task<> deleteBuiltinOverride(QString, QString ruleId) override
    {
        calls << QStringLiteral("DELETE ") + ruleId;
        if (saveFailure)
            throw ServerException(*saveFailure);
        rules.builtinOverrides.remove(ruleId);
        co_return;
    }
    QCoro::Task<QString> createConditionalPrompt(
        QString, QString, ConditionalTrigger, QStringList, std::optional<bool>, std::optional<bool>) override
    {
        co_return QString();
    }
    QCoro::Task<> updateConditionalPrompt(QString, QString, PromptChanges<ConditionalTrigger>) override { co_return; }
    QCoro::Task<> deleteConditionalPrompt(QString, QString) override { co_return; }
    QCoro::Task<QString> createCustomPrompt(QString, QString, CalloutTrigger, QStringList, bool, bool) override
    {
        co_return QString();
    }
    QCoro::Task<> updateCustomPrompt(QString, QString, PromptChanges<CalloutTrigger>) override { co_return; }
    QCoro::Task<> deleteCustomPrompt(QString, QString) override { co_return; }
};

} // namespace quorvalis::test
