/*
 * Cleans a raw log line for display by stripping leading tags first, then trailing dots, then
 * capitalising what is left. For example, "[init] [db] opening store ..." becomes "Opening
 * store…".
 */
#include "presentation/widgets/common/startup_status_line.h"

#include <QRegularExpression>

namespace quorvalis {

QString StartupStatusLineText::plain(const QString &raw)
{
    static const QRegularExpression leadingTags(QStringLiteral("^(?:\\s*\\[[^\\]\\n]*\\]\\s*)+"));
    // Needs two dots or an ellipsis character, so a sentence's single full stop survives.
    static const QRegularExpression trailingDots(QStringLiteral("(?:\\s*(?:\\.{2,}|\u2026))+\\s*$"));
    QString text = raw.trimmed();
    text.remove(leadingTags);
    text = text.trimmed();
    bool trailedOff = false;
    const QRegularExpressionMatch dots = trailingDots.match(text);
    if (dots.hasMatch()) {
        trailedOff = true;
        text.remove(dots.capturedStart(), dots.capturedLength());
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    }
    // A line of only tags or dots ends here, before text[0] is touched.
    if (text.isEmpty())
        return {};
    text[0] = text[0].toUpper();
    if (trailedOff)
        text += u'\u2026';
    return text;
}

} // namespace quorvalis
