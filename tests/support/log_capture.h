/*
 * Installs a Qt message handler that appends each message to a list and then hands it to the
 * handler found at construction. Qt takes a plain function pointer, so the list, its mutex and the
 * earlier handler are static and shared by all instances: building a second one clears what the
 * first has gathered.
 */
#pragma once

// Every message logged on any thread while one of these lives, in order;
// the handler that was installed before gets them too.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

namespace quorvalis::test {

class LogCapture
{
public:
    LogCapture()
    {
        {
            QMutexLocker lock(&mutex());
            captured().clear();
        }
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        // Returns a copy taken under the lock, so the caller can walk it while other threads go on
        // logging.
        QMutexLocker lock(&mutex());
        return captured();
    }
    bool contains(const QString &text) const { return !lines().filter(text).isEmpty(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            // The lock covers only the append. It is released before the earlier handler runs, so
            // a slow one does not hold up other threads that log.
            QMutexLocker lock(&mutex());
            captured().append(message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &captured()
    {
        static QStringList lines;
        return lines;
    }
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace quorvalis::test
