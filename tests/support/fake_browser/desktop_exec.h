#pragma once

// The program and arguments of a desktop entry's Exec value for one URL, as
// a desktop launcher would run them: the string value's escapes undone, the
// quoted arguments unquoted, "%u" (or "%U") replaced by the URL, "%%" made a
// percent sign, the other field codes dropped.

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis::test {

// Gives the Exec value of the [Desktop Entry] group; none when the text has
// none or is larger than `limit`.
std::optional<QString> desktopEntryExec(const QByteArray &entry, qsizetype limit = 64 * 1024);

// Gives program first, then its arguments; none for a malformed value (an
// open quote, a stray escape, an empty program).
std::optional<QStringList> execArguments(const QString &exec, const QString &url);

} // namespace quorvalis::test
