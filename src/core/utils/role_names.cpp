/*
 * Turns a position text into one of five role keys by exact lookup in a fixed table; normalizeRole
 * puts a default on top of what matchRole finds.
 */
#include "core/utils/role_names.h"

#include <array>
#include <initializer_list>

namespace quorvalis {

std::optional<QString> matchRole(const QString &position)
{
    struct Row
    {
        const char16_t *role;
        std::initializer_list<const char16_t *> texts;
    };
    // First row that lists the text wins.
    static const std::array<Row, 5> rows { {
        { u"carry", { u"carry", u"1", u"pos1", u"pos 1", u"safelane", u"safe core", u"safecore" } },
        { u"mid", { u"mid", u"2", u"pos2", u"pos 2", u"mid core", u"midcore" } },
        { u"offlane", { u"offlane", u"3", u"pos3", u"pos 3", u"off", u"offlane core", u"offlanecore" } },
        { u"soft_support",
            { u"soft_support", u"soft support", u"softsupport", u"4", u"pos4", u"pos 4", u"offlane support",
                u"offlanesupport" } },
        { u"hard_support",
            { u"hard_support", u"hard support", u"hardsupport", u"5", u"pos5", u"pos 5", u"safe support",
                u"safesupport" } },
    } };
    // The table is all lower case, so " Pos 4 " becomes "pos 4" and gives soft_support. Blanks
    // inside the text are not collapsed: "pos" and "4" with two blanks between them match nothing.
    const QString text = position.trimmed().toLower();
    for (const Row &row : rows) {
        for (const char16_t *accepted : row.texts) {
            if (text == QStringView(accepted))
                return QString::fromUtf16(row.role);
        }
    }
    return std::nullopt;
}

QString normalizeRole(const QString &position)
{
    // An empty text is in no row either, so it also ends up as carry.
    return matchRole(position).value_or(QStringLiteral("carry"));
}

} // namespace quorvalis
