#pragma once

// A durable record of the coach's install, update, start-up failures and
// the quit steps, in "app_errors.log" beside start-up's own entries, so a
// support report shows what happened to the coach after the supervisor log
// was rewritten by a later start. Lines are queued: callers never wait, and
// lines reach the file whole and in the order recorded.

#include "core/utils/clock.h"

#include <QObject>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quorvalis {

class CoachLifecycleLog : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kFileName = "app_errors.log";
    static constexpr qint64 kRotateAbove = 1'048'576;

    // `folder` resolves the application-support folder (nothing when it
    // cannot be resolved); `debug` is the console, qDebug when unset.
    CoachLifecycleLog(std::function<std::optional<QString>()> folder, Clock &clock,
        std::function<void(const QString &)> debug = {}, QObject *parent = nullptr);

    // The process-wide log over the folder given to useFolder.
    static CoachLifecycleLog &instance();
    static void useFolder(const QString &folder);

    void record(const QString &message, const QString &tag = QStringLiteral("coach"));
    // Completes once every line recorded so far has been written (or lost).
    QCoro::Task<> flush();

    static QString lineFor(const QString &localIsoTime, const QString &tag, const QString &message);

Q_SIGNALS:
    void drained();

private:
    void drain();
    void append(const QString &line);
    void debug(const QString &line) const;

    std::function<std::optional<QString>()> m_folder;
    Clock &m_clock;
    std::function<void(const QString &)> m_debug;
    QStringList m_pending;
    bool m_draining = false;
};

} // namespace quorvalis
