#pragma once

// The readings of one debrief phase take: its kicker, verdict and headline,
// and the proof card's strength and concern, which back the verdict with the
// AI's own key stat and concern or, when the review names none, with fixed
// choices from the hero's match stats and the role's stats of that phase.
// Pure; nothing is kept between calls.

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/pga_v3_data_adapter.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvalis {

struct PgaPhaseProofRow
{
    QString label;
    QString value;

    bool operator==(const PgaPhaseProofRow &) const = default;
};

struct PgaPhaseProofStats
{
    std::optional<PgaPhaseProofRow> strength;
    std::optional<PgaPhaseProofRow> concern;

    bool operator==(const PgaPhaseProofStats &) const = default;
};

// One row of a take's insight boxes: a verdict row, or the line that stands
// in for an empty list.
struct PgaPhaseInsightRow
{
    bool good = true;
    bool empty = false;
    QString label;
    QString text;

    bool operator==(const PgaPhaseInsightRow &) const = default;
};

// Everything one take shows, its place in the list included.
struct PgaPhaseTakeView
{
    int index = 0;
    QString id;
    // "01 · 0 — 10 min"; the label writes it upper-case.
    QString kicker;
    QString rangeLabel;
    QString verdictLabel;
    QColor verdictColour;
    QString headline;
    QStringList didWell;
    QStringList toFix;
    // None when both lists are empty.
    std::vector<PgaPhaseInsightRow> insights;
    QString revealId;
    // "0 — 10 min · LANING".
    QString proofKicker;
    // NaN and the infinities already read as 0.
    double score = 0.0;
    PgaPhaseProofStats proof;
    // Trimmed; empty for no scoring note.
    QString scoreLogic;
    bool isFirst = false;
    bool isLast = false;
    bool mirrored = false;

    bool operator==(const PgaPhaseTakeView &) const = default;
};

class PgaPhaseTakeRules
{
public:
    PgaPhaseTakeRules() = delete;

    // The text side and the proof card stand side by side above this width.
    static bool isWide(qreal availableWidth) { return availableWidth > 1000.0; }

    static QString kicker(int index, const QString &range);
    static QString proofKicker(const PgaV3PhaseTake &take);
    // The trimmed justification, else a sentence of the title and score.
    static QString headline(const PgaV3PhaseTake &take);
    static QString revealId(qint64 matchId, int index);
    // What worked, then what to fix, in list order; an empty list gives its
    // empty line beside the other's rows, and two empty lists nothing.
    static std::vector<PgaPhaseInsightRow> insightRows(const QStringList &didWell, const QStringList &toFix);

    // The phase's stats the take's id names: laning, mid game, else late game.
    static const PhaseData &phaseDataFor(const PGADetailsModel &document, const QString &takeId);
    static qint64 _deathsForPhase(const PhaseStats *stats, const QString &takeId);
    // A carry's last hits at ten, else "—".
    static QString _carryLh(const PhaseStats *stats);
    static PgaPhaseProofStats _strengthAndConcern(const PgaV3PhaseTake &take, const PGADetailsModel &document);

    static std::vector<PgaPhaseTakeView> takesOf(const PGADetailsModel &document);

    // The review's texts as the take shows them: at most `limit` characters,
    // cut after a word where one ends near the limit, with "…" after a cut.
    // A reply can carry megabytes of text, which would hold the window for
    // most of a minute while it is laid out.
    static QString shownText(const QString &text, qsizetype limit);
    static constexpr qsizetype kSentenceLimit = 600;
    static constexpr qsizetype kNoteLimit = 1200;
    static constexpr qsizetype kStatNameLimit = 80;
    static constexpr qsizetype kStatValueLimit = 40;
    // Points per list; the rest of a longer list is left out.
    static constexpr qsizetype kInsightLimit = 20;
};

} // namespace quorvalis
