#pragma once

// The scorecard's role-specific section read from the analysis document: the
// role's metric record walked in its written key order into a "Core Scores"
// card of its top-level figures and one card per nested group, labelled and
// explained by the role's stat descriptions. Pure.

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/sc_role_grid.h"

#include <QString>

#include <optional>
#include <vector>

namespace quorvalis {

// A top-level figure, or a map holding "raw" or "benchmark".
struct ScScalarRow
{
    QString key;
    Json raw;
    // Null for none.
    Json benchmark;
};

// Any other map: a card of its own.
struct ScNestedRow
{
    QString key;
    Json values;
};

struct ScRoleSection
{
    // False when the record has nothing to show; the title goes too.
    bool shown = false;
    QString title;
    QString description;
    std::vector<ScRoleCardSpec> cards;
};

class PgaRoleSection
{
public:
    PgaRoleSection() = delete;

    static ScRoleSection build(const PGADetailsModel &document);
    // The record's entries in order: nulls and lists left out.
    static void sortEntries(const Json &record, std::vector<ScScalarRow> &scalars, std::vector<ScNestedRow> &nested);
    static ScRoleCardSpec _nestedRoleCard(const ScNestedRow &row, const std::optional<StatMetaData> &meta);
    // "Carry · Pos 1" and so on; another key as itself.
    static QString roleLabel(const QString &roleKey);
};

} // namespace quorvalis
