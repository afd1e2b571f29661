#pragma once

// The log files of a diagnostics bundle: each cut to its tail by a seek (a
// large log is never read whole), cleaned of known secrets and gzipped.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace quorvalis {

inline constexpr qint64 kDiagnosticsLogTailBytes = 5 * 1024 * 1024;

class LogAttachError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The file whole when it holds at most `cap` bytes; otherwise its last `cap`
// bytes, from after the first newline of that tail unless that newline is the
// tail's last byte. `fieldName` names the file in the log line. Throws
// LogAttachError when the file cannot be read.
QByteArray readLogTail(const QString &path, const QString &fieldName, qint64 cap = kDiagnosticsLogTailBytes);

// Decodes as UTF-8 (malformed sequences replaced), redacts with `secrets`,
// and gzips (level 6, memory level 8, window bits 15 with the gzip header).
// Safe off the UI thread. The text is redacted in pieces of about
// `chunkBytes`, cut only at line breaks, so the result is the same as for the
// text whole.
inline constexpr qsizetype kDiagnosticsRedactPieceBytes = 256 * 1024;
QByteArray redactAndGzipLogBytes(
    const QByteArray &bytes, const QStringList &secrets, qsizetype chunkBytes = kDiagnosticsRedactPieceBytes);

} // namespace quorvalis
