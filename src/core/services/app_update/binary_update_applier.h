#pragma once

// How a verified installer is handed to the system. The update service
// downloads into the applier's folder, prepares, launches, and quits after a
// launch that went well; a declined administrator prompt is told apart from
// every other failure.

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

struct ApplyOutcome
{
    bool ok = false;
    bool userCancelled = false;
    std::optional<QString> message;

    // "ok <message>" trimmed, or "failed: <message>".
    QString toString() const;
};

// What the elevated shell call reported.
struct ElevatedLaunchResult
{
    bool launched = false;
    std::optional<qint64> pid;
    std::optional<qint64> win32Error;
    std::optional<qint64> hInstApp;
    std::optional<QString> detail;

    // "launched pid=<pid>", or "failed win32=<e> hInstApp=<h> <detail>" trimmed;
    // an absent number is written "null".
    QString toString() const;
};

class BinaryUpdateApplier
{
public:
    virtual ~BinaryUpdateApplier() = default;

    virtual QString downloadDirectory() const = 0;
    virtual QCoro::Task<ApplyOutcome> prepare() = 0;
    // Never fails.
    virtual QCoro::Task<ApplyOutcome> launch(QString installer) = 0;

    // Told once when an install runs past its limit and is still awaited;
    // its outcome comes only when the installer has ended.
    void setOnOverdue(std::function<void(const QString &)> onOverdue) { m_onOverdue = std::move(onOverdue); }

protected:
    void reportOverdue(const QString &message) const
    {
        if (m_onOverdue)
            m_onOverdue(message);
    }

private:
    std::function<void(const QString &)> m_onOverdue;
};

// The applier of the platform this build runs on.
std::unique_ptr<BinaryUpdateApplier> defaultApplierForPlatform();

} // namespace quorvalis
