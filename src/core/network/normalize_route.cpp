/*
 * Turns a request path into a key without ids by cutting it, testing each segment and joining the
 * result.
 */
#include "core/network/normalize_route.h"

#include <QStringList>

namespace quorvalis {

namespace {

bool isIdSegment(QStringView segment)
{
    if (segment.isEmpty())
        return false;
    bool allDigits = true;
    bool allHex = true;
    for (QChar c : segment) {
        allDigits = allDigits && c.isDigit() && c.unicode() < 128;
        // The range test must precede isxdigit(), which is undefined for negative char values.
        allHex = allHex && (c == u'-' || (c.unicode() < 128 && isxdigit(c.toLatin1())));
    }
    // The length limit keeps words such as "cafe", while a 36-character UUID is replaced.
    return allDigits || (allHex && segment.size() >= 20);
}

} // namespace

QString normalizeRoute(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("/");
    // Ends at whichever of '?' and '#' comes first.
    qsizetype cut = path.size();
    for (QChar stop : { u'?', u'#' }) {
        const qsizetype at = path.indexOf(stop);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    QStringList segments = path.left(cut).split(u'/');
    for (QString &segment : segments) {
        if (isIdSegment(segment))
            segment = QStringLiteral(":id");
    }
    const QString joined = segments.join(u'/');
    return joined.isEmpty() ? QStringLiteral("/") : joined;
}

} // namespace quorvalis
