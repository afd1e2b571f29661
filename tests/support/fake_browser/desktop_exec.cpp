/*
 * Turns desktop entry text into a command line in two steps: desktopEntryExec() finds the raw Exec
 * value, and execArguments() splits it and puts the URL in. Escapes are undone twice, first those
 * of the string value and then those inside quotes, so the order matters: "a\\$b" in the file
 * becomes "a\$b" and then the argument a$b.
 */
#include "support/fake_browser/desktop_exec.h"

namespace quorvalis::test {

namespace {

// The escapes of a string value.
std::optional<QString> unescapeValue(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A backslash at the very end has nothing to escape, so the whole value is malformed.
        if (++i == value.size())
            return std::nullopt;
        switch (value.at(i).unicode()) {
        case 's':
            out += u' ';
            break;
        case 'n':
            out += u'\n';
            break;
        case 't':
            out += u'\t';
            break;
        case 'r':
            out += u'\r';
            break;
        case '\\':
            out += u'\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

std::optional<QString> desktopEntryExec(const QByteArray &entry, qsizetype limit)
{
    if (entry.size() > limit)
        return std::nullopt;
    bool inEntry = false;
    for (const QByteArray &raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Other groups, such as desktop actions, may have their own Exec lines; any other
            // header switches the search off until the group returns.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        // The first match wins. An empty "Exec=" gives an empty string here, which execArguments()
        // then refuses for want of a program.
        if (inEntry && line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return std::nullopt;
}

std::optional<QStringList> execArguments(const QString &exec, const QString &url)
{
    const std::optional<QString> value = unescapeValue(exec);
    if (!value)
        return std::nullopt;
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    // Tells an argument written as "" (kept, though empty) from a lone %i (dropped).
    bool hadQuotes = false;
    const QString &text = *value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\') {
                if (++i == text.size())
                    return std::nullopt;
                const QChar next = text.at(i);
                // Inside quotes a backslash may only precede these four characters; anything else
                // makes the value malformed.
                if (next != u'"' && next != u'`' && next != u'$' && next != u'\\')
                    return std::nullopt;
                current += next;
            } else if (c == u'%' && i + 1 < text.size() && text.at(i + 1) == u'%') {
                // Only "%%" is special inside quotes; a quoted %u stays as literal text.
                current += u'%';
                ++i;
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t') {
            // A field code that stands for nothing takes its argument along.
            if (inArgument && (!current.isEmpty() || hadQuotes))
                arguments << current;
            current.clear();
            inArgument = false;
            hadQuotes = false;
            continue;
        }
        // Set before the character is looked at, so quotes and field codes also open an argument.
        // Adjacent pieces join: --open=%u gives --open= followed by the URL, and the inserted URL
        // is not scanned again for spaces or percent signs.
        inArgument = true;
        if (c == u'"') {
            quoted = true;
            hadQuotes = true;
        } else if (c == u'%') {
            if (++i == text.size())
                return std::nullopt;
            const QChar code = text.at(i);
            if (code == u'%')
                current += u'%';
            else if (code == u'u' || code == u'U')
                current += url;
            // Other field codes stand for nothing here.
        } else {
            current += c;
        }
    }
    if (quoted)
        return std::nullopt;
    // The last argument has no blank after it, so the loop has not stored it yet.
    if (inArgument && (!current.isEmpty() || hadQuotes))
        arguments << current;
    if (arguments.isEmpty() || arguments.first().isEmpty())
        return std::nullopt;
    return arguments;
}

} // namespace quorvalis::test
