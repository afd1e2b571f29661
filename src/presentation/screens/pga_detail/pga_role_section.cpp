/*
 * Turns the role's metric record into cards of display-ready rows. build() writes the metrics out
 * as JSON, sortEntries() splits the top-level entries into figures and nested groups, and each
 * group goes through _nestedRoleCard(). The figures share one "Core Scores" card placed ahead of
 * the group cards. Labels and tips come from the stat metadata when it has an entry, and
 * figureRow() formats and grades the values.
 */
#include "presentation/screens/pga_detail/pga_role_section.h"

#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <variant>

namespace quorvalis {

namespace {

// Scans in order and returns the first match as a pointer into meta, so the result lasts only as
// long as the metadata does.
const MetaDetail *entryOf(const std::optional<StatMetaData> &meta, const QString &key)
{
    if (!meta)
        return nullptr;
    for (const auto &[name, detail] : meta->details) {
        if (name == key)
            return &detail;
    }
    return nullptr;
}

const MetaDetail *childOf(const MetaDetail *entry, const QString &key)
{
    if (!entry)
        return nullptr;
    for (const MetaDetailChild &child : entry->children) {
        if (child.key == key)
            return &child.detail;
    }
    return nullptr;
}

// A missing entry and an empty display name both fall back to a label made from the key.
QString labelOf(const MetaDetail *entry, const QString &key)
{
    return entry && !entry->display_name.isEmpty() ? entry->display_name : _humanise(key);
}

QString tipOf(const MetaDetail *entry)
{
    return entry ? entry->tool_tip : QString();
}

// Anything but a JSON number yields no value, so a text figure is still displayed but reaches the
// verdict engine without a number.
std::optional<double> numberOf(const Json &value)
{
    if (!value.is_number())
        return std::nullopt;
    return _toDouble(value);
}

// One of the two members is enough: { "benchmark": 5 } counts as a pair whose raw value is null.
bool isPair(const Json &value)
{
    return value.is_object() && (value.contains("raw") || value.contains("benchmark"));
}

// A figure with its benchmark, graded under `gradeKey` and captioned by
// `scoreKey`.
ScKvData figureRow(const QString &label, const QString &tip, const QString &gradeKey, const Json &raw,
    const Json &benchmark, const QString &scoreKey)
{
    return ScKvData {
        .label = label,
        .value = _fmtValue(gradeKey, raw),
        .tip = tip,
        .benchmark = benchmark.is_null() ? QString() : _fmtValue(gradeKey, benchmark),
        .verdict = ScVerdictEngine::forScoreKey(gradeKey, numberOf(raw), numberOf(benchmark)),
        .scoreKey = scoreKey,
    };
}

const Json &memberOr(const Json &map, const char *key)
{
    static const Json none;
    const auto found = map.find(key);
    return found == map.end() ? none : *found;
}

} // namespace

void PgaRoleSection::sortEntries(
    const Json &record, std::vector<ScScalarRow> &scalars, std::vector<ScNestedRow> &nested)
{
    if (!record.is_object())
        return;
    for (const auto &[name, value] : record.items()) {
        const QString key = toQString(name);
        if (value.is_null() || value.is_array())
            continue;
        // Pairs are tested before plain maps because a pair is a map too; in the other order each
        // would become a card of its own. Only "raw" and "benchmark" are kept from it.
        if (isPair(value))
            scalars.push_back(ScScalarRow { key, memberOr(value, "raw"), memberOr(value, "benchmark") });
        else if (value.is_object())
            nested.push_back(ScNestedRow { key, value });
        else
            scalars.push_back(ScScalarRow { key, value, Json() });
    }
}

ScRoleCardSpec PgaRoleSection::_nestedRoleCard(const ScNestedRow &row, const std::optional<StatMetaData> &meta)
{
    const MetaDetail *entry = entryOf(meta, row.key);
    ScRoleCardSpec card { .title = labelOf(entry, row.key), .tip = tipOf(entry), .blocks = {} };

    // Rows are gathered in three lots so that plain figures come first, then pairs, then titled
    // groups, whatever order the record mixes them in. With a pair "a", a map "b" and a number
    // "c", the first block holds c then a, and b follows as its own block.
    ScRoleBlock first;
    std::vector<ScKvData> pairs;
    std::vector<ScRoleBlock> groups;
    for (const auto &[name, value] : row.values.items()) {
        const QString key = toQString(name);
        if (value.is_null() || value.is_array())
            continue;
        const MetaDetail *child = childOf(entry, key);
        // The caption key carries the group's name while grading uses the bare key: "x" inside
        // "lane" is captioned by "lane.x" but graded under "x".
        const QString scoreKey = row.key + u'.' + key;
        if (isPair(value)) {
            pairs.push_back(figureRow(labelOf(child, key), tipOf(child), key, memberOr(value, "raw"),
                memberOr(value, "benchmark"), scoreKey));
        } else if (value.is_object()) {
            // The third level is the deepest one shown. Its rows get neither a verdict nor a
            // metadata lookup, and maps inside it, pairs included, are skipped.
            ScRoleBlock group { .title = labelOf(child, key), .rows = {} };
            for (const auto &[innerName, inner] : value.items()) {
                if (inner.is_null() || inner.is_object() || inner.is_array())
                    continue;
                const QString innerKey = toQString(innerName);
                group.rows.push_back(ScKvData {
                    .label = _humanise(innerKey), .value = _fmtValue(innerKey, inner), .scoreKey = innerKey });
            }
            groups.push_back(std::move(group));
        } else {
            first.rows.push_back(figureRow(labelOf(child, key), tipOf(child), key, value, Json(), scoreKey));
        }
    }
    first.rows.insert(first.rows.end(), pairs.begin(), pairs.end());
    card.blocks.push_back(std::move(first));
    for (ScRoleBlock &group : groups)
        card.blocks.push_back(std::move(group));
    // The untitled first block is added even when it has no rows; removing empty blocks here lets
    // a card of groups alone start with its first group, and lets callers rely on each block
    // having a row.
    std::erase_if(card.blocks, [](const ScRoleBlock &block) { return block.rows.empty(); });
    return card;
}

QString PgaRoleSection::roleLabel(const QString &roleKey)
{
    if (roleKey == u"carry")
        return QStringLiteral("Carry \u00B7 Pos 1");
    if (roleKey == u"mid")
        return QStringLiteral("Mid \u00B7 Pos 2");
    if (roleKey == u"offlane")
        return QStringLiteral("Offlane \u00B7 Pos 3");
    if (roleKey == u"soft_support")
        return QStringLiteral("Soft Support \u00B7 Pos 4");
    if (roleKey == u"hard_support")
        return QStringLiteral("Hard Support \u00B7 Pos 5");
    return roleKey;
}

ScRoleSection PgaRoleSection::build(const PGADetailsModel &document)
{
    const RoleWiseMetricsModel &model = document.role_wise_metrics;
    // The visitor is generic, so each metrics type the variant can hold must offer toJson() with
    // the same return type.
    const Json record = std::visit([](const auto &metrics) { return metrics.toJson(); }, model.metrics);
    std::vector<ScScalarRow> scalars;
    std::vector<ScNestedRow> nested;
    sortEntries(record, scalars, nested);

    ScRoleSection section;
    if (scalars.empty() && nested.empty())
        return section;
    section.shown = true;
    section.title = QStringLiteral("Role specific \u00B7 ")
        + roleLabel(PgaV3Format::normalizeRole(document.hero_specific_info.position));
    // A description that is present is used even when empty; the default stands in only for an
    // absent one.
    section.description = model.metadata && model.metadata->description
        ? *model.metadata->description
        : QStringLiteral("Metrics weighted toward your role");

    if (!scalars.empty()) {
        ScRoleBlock core;
        for (const ScScalarRow &row : scalars) {
            const MetaDetail *entry = entryOf(model.metadata, row.key);
            core.rows.push_back(
                figureRow(labelOf(entry, row.key), tipOf(entry), row.key, row.raw, row.benchmark, row.key));
        }
        section.cards.push_back(
            ScRoleCardSpec { .title = QStringLiteral("Core Scores"), .tip = QString(), .blocks = { std::move(core) } });
    }
    for (const ScNestedRow &row : nested) {
        ScRoleCardSpec card = _nestedRoleCard(row, model.metadata);
        // A group holding only nulls, lists or empty maps ends up without blocks, so its card is
        // left out.
        if (card.statCount() > 0)
            section.cards.push_back(std::move(card));
    }
    return section;
}

} // namespace quorvalis
