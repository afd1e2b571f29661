#pragma once

// What the code-push updater needs of its platform service: the patch this
// process booted with, the staged one, a check and an update on a track.
// `HttpCodePushPlatform` is the running app's; tests put in their own.

#include <QString>
#include <qcorotask.h>

#include <optional>
#include <stdexcept>

namespace quorvalis {

enum class CodePushCheck { upToDate, outdated, restartRequired, unavailable };

// Why an update did not stage a patch.
enum class CodePushFailure { network, signature, index, versionMismatch, noPatch, tooLarge, hashMismatch, storage };

QString codePushFailureName(CodePushFailure failure);

class CodePushUpdateError : public std::runtime_error
{
public:
    CodePushUpdateError(CodePushFailure reason, const QString &message)
        : std::runtime_error(message.toStdString()), m_reason(reason)
    { }
    CodePushFailure reason() const { return m_reason; }

private:
    CodePushFailure m_reason;
};

class CodePushReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CodePushPlatform
{
public:
    virtual ~CodePushPlatform() = default;

    virtual bool isAvailable() const = 0;
    // The booted and the staged patch; CodePushReadError when unreadable.
    virtual std::optional<int> readCurrentPatch() const = 0;
    virtual std::optional<int> readNextPatch() const = 0;
    // Never throws: every failure is `unavailable`.
    virtual QCoro::Task<CodePushCheck> checkForUpdates(QString track) = 0;
    // Downloads and stages the newest patch of `track`; CodePushUpdateError
    // when nothing was staged.
    virtual QCoro::Task<> update(QString track) = 0;
};

} // namespace quorvalis
