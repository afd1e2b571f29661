#pragma once

// The command side of a window host that a test drives over its standard
// input and output: one line in, one line out.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace quorvalis::test {

// Calls `handle` with each trimmed line of standard input, on the event
// loop of `context`, until the input ends; then calls `ended` if given.
void readStdinLines(
    QObject *context, std::function<void(const QByteArray &line)> handle, std::function<void()> ended = {});

// Writes one line to standard output and flushes it.
void replyLine(const QString &line);

} // namespace quorvalis::test
