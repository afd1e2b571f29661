/*
 * Writes a timestamped, redacted log file and turns raw output bytes into bounded text. The log
 * must be opened before its lines are kept; until then, and after closing, they are dropped. The
 * decoder carries a split UTF-8 sequence from one chunk to the next, while the buffer splits text
 * into lines and keeps the newest.
 */
#include "core/services/coach/supervision/supervisor_log.h"

#include "core/services/telemetry/secret_redactor.h"

#include <QDir>

namespace quorvalis {

SupervisorLog::SupervisorLog(QString supportDirectory, Clock &clock)
    : m_supportDirectory(std::move(supportDirectory)), m_clock(clock)
{ }

QString SupervisorLog::filePath() const
{
    return m_supportDirectory + QLatin1Char('/') + QLatin1String(kFileName);
}

QString SupervisorLog::localIsoTime(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // QDateTime keeps milliseconds only, so the microsecond digits are
    // always zero and never printed.
    return text;
}

// Truncates the file, so each open discards the earlier log. On failure the log stays closed,
// since any previous file was closed first.
bool SupervisorLog::open()
{
    close();
    QDir().mkpath(m_supportDirectory);
    auto file = std::make_unique<QFile>(filePath());
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    m_file = std::move(file);
    log(QStringLiteral("=== Quorvalis Backend Log started at %1 ===").arg(localIsoTime(m_clock.now())));
    return true;
}

void SupervisorLog::log(const QString &message)
{
    if (!isOpen())
        return;
    const QString line = QLatin1Char('[') + localIsoTime(m_clock.now()) + QStringLiteral("] ")
        + SecretRedactor::redact(message) + QLatin1Char('\n');
    m_file->write(line.toUtf8());
    // Flushed per line so that the last messages survive a crash of the application.
    m_file->flush();
}

void SupervisorLog::close()
{
    if (!m_file)
        return;
    m_file->flush();
    m_file->close();
    m_file.reset();
}

namespace {

// How many bytes a UTF-8 sequence with this lead byte has; 0 for a byte that
// cannot lead one.
int sequenceLength(quint8 lead)
{
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF, so both
    // give 0.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

} // namespace

QString CoachStreamDecoder::decode(const QByteArray &bytes)
{
    QByteArray data = m_carry + bytes;
    m_carry.clear();
    // Hold back a lead byte and the continuation bytes after it when the
    // sequence is not complete yet; everything else is decoded now, invalid
    // bytes becoming U+FFFD.
    const qsizetype size = data.size();
    // An incomplete sequence has at most three bytes. For a chunk ending in E2 82, back 1 skips
    // the continuation byte, back 2 finds a lead of length 3, and both bytes are carried.
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const quint8 byte = quint8(data[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const int length = sequenceLength(byte);
        if (length > back) {
            m_carry = data.right(back);
            data.chop(back);
        }
        break;
    }
    return QString::fromUtf8(data);
}

QString BoundedOutputBuffer::clip(const QString &text)
{
    if (text.size() <= kLineLimit)
        return text;
    m_truncated = true;
    return text.right(kLineLimit);
}

// With "x" pending, the chunk "ab\ncd" stores the line "xab" and leaves "cd" pending.
void BoundedOutputBuffer::write(const QString &chunk)
{
    const QString joined = m_pending + chunk;
    qsizetype from = 0;
    for (;;) {
        const qsizetype brk = joined.indexOf(QLatin1Char('\n'), from);
        if (brk < 0)
            break;
        m_lines.push_back(clip(joined.mid(from, brk - from)));
        if (m_lines.size() > size_t(kMaxLines)) {
            m_lines.pop_front();
            m_truncated = true;
        }
        from = brk + 1;
    }
    // Clipping the unfinished line too bounds memory when output never sends a newline.
    m_pending = clip(joined.mid(from));
}

QString BoundedOutputBuffer::toString() const
{
    QStringList parts(m_lines.begin(), m_lines.end());
    if (!m_pending.isEmpty())
        parts << m_pending;
    const QString text = parts.join(QLatin1Char('\n'));
    if (m_truncated)
        return QStringLiteral("(truncated to last 500 lines)\n") + text;
    return text;
}

} // namespace quorvalis
