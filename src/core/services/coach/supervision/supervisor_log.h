#pragma once

// The supervisor's own plain-text log of one coach run and the bounded
// memory of the coach's output streams.

#include "core/utils/clock.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>

namespace quorvalis {

// "<application support>/quorvalis_backend.log", replaced at every start
// attempt. Lines are redacted before they are written; with no open file a
// line is dropped without an error.
class SupervisorLog
{
public:
    static constexpr auto kFileName = "quorvalis_backend.log";

    explicit SupervisorLog(QString supportDirectory, Clock &clock = Clock::system());

    QString filePath() const;
    // Flushes and closes an open file, opens it afresh (empty) and writes
    // the opening line. False when the file cannot be opened.
    bool open();
    void log(const QString &message);
    void close();
    bool isOpen() const { return m_file && m_file->isOpen(); }

    // Local wall time without a zone, with milliseconds and, when not zero,
    // microseconds.
    static QString localIsoTime(const QDateTime &time);

private:
    QString m_supportDirectory;
    Clock &m_clock;
    std::unique_ptr<QFile> m_file;
};

// The last 500 lines (each at most 4096 characters) of one coach stream,
// reassembled across chunks that split lines anywhere.
class BoundedOutputBuffer
{
public:
    static constexpr int kMaxLines = 500;
    static constexpr qsizetype kLineLimit = 4096;

    void write(const QString &chunk);
    bool isNotEmpty() const { return !m_lines.empty() || !m_pending.isEmpty(); }
    bool truncated() const { return m_truncated; }
    QString toString() const;

private:
    QString clip(const QString &text);

    std::deque<QString> m_lines;
    QString m_pending;
    bool m_truncated = false;
};

// One stateful UTF-8 decoder per stream: a character split across two reads
// comes out whole with the second read, and bytes that are not UTF-8 become
// U+FFFD instead of ending the stream.
class CoachStreamDecoder
{
public:
    QString decode(const QByteArray &bytes);

private:
    // The start of a character whose remaining bytes have not arrived yet.
    QByteArray m_carry;
};

} // namespace quorvalis
