/*
 * Turns the analysis document into plain rows for the debrief. forDetails() runs three independent
 * readers, for session stats, key items and phases, and puts their results together. The stat
 * table drives both the order of the session rows and the lookup by key, so a stat is added or
 * moved in that one place. The rows hold their own values, not pointers into the document.
 */
#include "presentation/widgets/pga_v3/pga_v3_data_adapter.h"

#include "presentation/widgets/pga_v3/sc_verdict_engine.h"

#include <algorithm>
#include <array>

namespace quorvalis {

namespace {

// Ties a stat's text key to the SessionScreen member that holds it. The key also finds the display
// name and decides the tone's direction.
struct SessionStatKey
{
    const char16_t *key;
    BenchmarkStat SessionScreen::*stat;
};

// The order the benchmark panel lists them in.
constexpr std::array<SessionStatKey, 11> kSessionStats { {
    { u"net_worth", &SessionScreen::net_worth },
    { u"xpm", &SessionScreen::xpm },
    { u"last_hits", &SessionScreen::last_hits },
    { u"denies", &SessionScreen::denies },
    { u"kills", &SessionScreen::kills },
    { u"deaths", &SessionScreen::deaths },
    { u"assists", &SessionScreen::assists },
    { u"death_participation", &SessionScreen::death_participation },
    { u"kill_participation", &SessionScreen::kill_participation },
    { u"observer_wards_placed", &SessionScreen::observer_wards_placed },
    { u"sentry_wards_placed", &SessionScreen::sentry_wards_placed },
} };

// The metadata entry's "display_name" when the entry is an object holding a
// text there; any other shape counts as no display name.
QString displayNameFor(const std::optional<Json> &metadata, const QString &key)
{
    // Each step that fails, from absent metadata to a name that is not a text, falls back to the
    // key, so a row always has something to show unless the name itself is an empty text.
    if (!metadata)
        return key;
    const Json &entry = jsonAt(*metadata, toStdString(key));
    if (!entry.is_object())
        return key;
    return asString(jsonAt(entry, "display_name")).value_or(key);
}

} // namespace

PgaV3DebriefData PgaV3DataAdapter::forDetails(const PGADetailsModel &document)
{
    return PgaV3DebriefData { sessionRows(document.session_screen), keyItems(document.key_items_timing),
        phaseAi(document.ai_phase_analysis) };
}

// Builds one row per table entry, with raw and benchmark turned into doubles before they are
// compared.
std::vector<PgaV3SessionRow> PgaV3DataAdapter::sessionRows(const SessionScreen &screen)
{
    std::vector<PgaV3SessionRow> rows;
    rows.reserve(kSessionStats.size());
    for (const SessionStatKey &entry : kSessionStats) {
        const QString key = QString::fromUtf16(entry.key);
        // The key comes from the same table the lookup searches, so it is found here; null is the
        // answer for other callers' unknown keys.
        const BenchmarkStat *stat = _statForKey(screen, key);
        if (!stat)
            continue;
        const double raw = _toDouble(stat->raw);
        const double benchmark = _toDouble(stat->benchmark);
        // The tone needs the direction as well as the two numbers, since a higher value is not
        // good for every key.
        rows.push_back(PgaV3SessionRow { key, displayNameFor(screen.metadata, key), raw, benchmark,
            PgaV3Format::tone(raw, benchmark, PgaV3Format::higherIsBetter(key)) });
    }
    return rows;
}

// The pointer refers into the given screen, so it is valid only while that screen lives; do not
// keep the result of a call on a temporary.
const BenchmarkStat *PgaV3DataAdapter::_statForKey(const SessionScreen &screen, const QString &key)
{
    for (const SessionStatKey &entry : kSessionStats) {
        if (key == QStringView(entry.key))
            return &(screen.*entry.stat);
    }
    return nullptr;
}

std::vector<PgaV3KeyItem> PgaV3DataAdapter::keyItems(const pga::OrderedMap<KeyItem> &timing)
{
    std::vector<PgaV3KeyItem> items;
    items.reserve(timing.size());
    for (const auto &[name, item] : timing)
        items.push_back(PgaV3KeyItem { name, item.time, item.id, item.count });
    // Times of 600, 300 and 600 come out as 300, then the two 600s in the order they had.
    // std::sort could swap those two, and the list might differ between runs of equal data.
    std::stable_sort(
        items.begin(), items.end(), [](const PgaV3KeyItem &a, const PgaV3KeyItem &b) { return a.time < b.time; });
    return items;
}

std::vector<PgaV3PhaseTake> PgaV3DataAdapter::phaseAi(const AiPhaseAnalysisModel &analysis)
{
    // Points at the document's optionals, so an absent phase costs no copy. The pointers are used
    // only within this call, while analysis is alive.
    struct PhaseRow
    {
        const std::optional<AiPhase> *phase;
        const char16_t *id;
        const char16_t *range;
        const char16_t *title;
    };
    const std::array<PhaseRow, 3> rows { {
        { &analysis.laning, u"0_10_min", u"0 \u2014 10 min", u"Laning" },
        { &analysis.mid_game, u"10_30_min", u"10 \u2014 30 min", u"Mid game" },
        { &analysis.late_game, u"30_plus_min", u"30+ min", u"Late game" },
    } };
    std::vector<PgaV3PhaseTake> takes;
    for (const PhaseRow &row : rows) {
        // The first star reaches the optional and tests whether it holds a phase; the two stars
        // below reach the phase itself, which is valid only after this test. With laning and late
        // game present, two takes come out in that order.
        if (*row.phase) {
            takes.push_back(PgaV3PhaseTake { QString::fromUtf16(row.id), QString::fromUtf16(row.range),
                QString::fromUtf16(row.title), **row.phase });
        }
    }
    return takes;
}

} // namespace quorvalis
