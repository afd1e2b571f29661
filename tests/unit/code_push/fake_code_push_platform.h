/*
 * Lets a test drive the code-push platform interface without network or disk: the test sets the
 * public fields, and the overrides return or throw what they hold. Checks and updates append a
 * line with their track to calls before doing anything else, while the patch reads leave no entry
 * there.
 */
#pragma once

// A scripted platform: fixed answers, a record of the updates asked for.

#include "core/services/app_update/code_push/code_push_platform.h"

#include <QStringList>

#include <functional>

namespace quorvalis::test {

class FakeCodePushPlatform final : public CodePushPlatform
{
public:
    bool available = true;
    CodePushCheck answer = CodePushCheck::upToDate;
    std::optional<int> current;
    std::optional<int> next;
    bool readFails = false;
    std::optional<CodePushUpdateError> updateError;
    // Runs inside update(), for progress seen mid-download.
    std::function<void()> duringUpdate;
    QStringList calls;

    bool isAvailable() const override { return available; }
    std::optional<int> readCurrentPatch() const override
    {
        if (readFails)
            throw CodePushReadError("patch file unreadable");
        return current;
    }
    std::optional<int> readNextPatch() const override
    {
        if (readFails)
            throw CodePushReadError("patch file unreadable");
        return next;
    }
    QCoro::Task<CodePushCheck> checkForUpdates(QString track) override
    {
        calls << QStringLiteral("check ") + track;
        co_return answer;
    }
    QCoro::Task<> update(QString track) override
    {
        calls << QStringLiteral("update ") + track;
        if (duringUpdate)
            duringUpdate();
        // Comes after the entry in calls and after duringUpdate, so a failing update can still be
        // seen to start and to change state first.
        if (updateError)
            throw *updateError;
        co_return;
    }
};

} // namespace quorvalis::test
