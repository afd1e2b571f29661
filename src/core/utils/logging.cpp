#include "core/utils/logging.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <map>

namespace quorvalis::logging {

namespace {

// Qt may call the handler from any thread (the render thread, workers), so
// the shared state is guarded although application logic is single-threaded.
struct State
{
    QMutex mutex;
    LineFilter filter;
    std::map<SinkId, LineSink> sinks;
    SinkId nextId = 1;
    bool stderrEnabled = true;
    bool installed = false;
};

State &state()
{
    static State s;
    return s;
}

thread_local bool t_inHandler = false;

void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // A sink that logs would re-enter here; its line goes nowhere rather
    // than deadlocking or recursing.
    if (t_inHandler)
        return;
    t_inHandler = true;
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const QString line = s.filter ? s.filter(message) : message;
    if (s.stderrEnabled) {
        const QByteArray bytes = line.toUtf8();
        std::fprintf(stderr, "%s\n", bytes.constData());
        std::fflush(stderr);
    }
    for (const auto &[id, sink] : s.sinks)
        sink(type, line);
    t_inHandler = false;
    if (type == QtFatalMsg) {
        lock.unlock();
        std::abort();
    }
}

} // namespace

void install()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.installed)
        return;
    s.installed = true;
    qInstallMessageHandler(handler);
}

void setLineFilter(LineFilter filter)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.filter = std::move(filter);
}

QString filtered(const QString &line)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.filter ? s.filter(line) : line;
}

SinkId addSink(LineSink sink)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    const SinkId id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void removeSink(SinkId id)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.sinks.erase(id);
}

void setStderrEnabled(bool enabled)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.stderrEnabled = enabled;
}

} // namespace quorvalis::logging
