#include "core/utils/string_extensions.h"

#include <QStringList>

namespace quorvalis {

QString capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A character outside the BMP is two UTF-16 units; upper-case it whole.
    const qsizetype firstLength = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(firstLength).toUpper() + text.mid(firstLength);
}

QString capitalizeWords(const QString &text)
{
    if (text.isEmpty())
        return text;
    QStringList pieces = text.split(QLatin1Char(' '));
    for (QString &piece : pieces)
        piece = capitalize(piece);
    return pieces.join(QLatin1Char(' '));
}

} // namespace quorvalis
