#pragma once

// The shared phase blocks as view data: the verdict, KDA, fight, survival,
// damage and chip cards, the vision bar, the participation ring and the
// kill-participation card, the level block, the difference bar and the
// buyback timeline with its legend. Each factory takes the values a role
// view read from the document and gives the block with its final texts and
// colour roles; it reads no record and cannot fail.

#include "presentation/screens/pga_detail/phase_views/phase_view_spec.h"

#include <optional>

namespace quorvalis {

// An integer in full, with "," between groups of three digits from 1000 on
// (either sign); int64's minimum included.
QString fmtN(qint64 n);
// A real shown as an integer: toward zero, saturated at int64's ends, NaN 0.
QString fmtTruncated(double value);

struct PhaseVerdictStat
{
    QString label;
    QString value;
};

struct PhaseChip
{
    QString value;
    QString label;
    std::optional<QString> detail;
    PhaseChipVariant variant = PhaseChipVariant::flat;
};

struct PhaseDeath
{
    qint64 deathTime = 0;
    bool hadBuyback = false;
    bool usedBuyback = false;

    static PhaseDeath of(const DeathLog &log) { return { log.death_time, log.had_buyback, log.used_buyback }; }
};

namespace PhaseBlocks {

// Cards (family "card").
PhaseBlock verdictCard(
    const QString &label, const QString &verdict, PhaseTone tone, const QList<PhaseVerdictStat> &stats);
PhaseBlock kdaCard(const QString &title, qint64 kills, qint64 deaths, qint64 assists);
PhaseBlock tfCard(const QString &title, std::optional<double> percent, const QString &caption);
PhaseBlock survivalCard(qint64 deaths, qint64 assists);
PhaseBlock dmgHealCard(
    const QString &title, qint64 heroDamage, qint64 healing, const QString &damageLabel, const QString &healingLabel);
PhaseBlock chipRow(const QList<PhaseChip> &chips);

// Graphics (family "graphic").
PhaseBlock visionBar(qint64 observers, qint64 sentries, qint64 dewards);
PhaseBlock participationRing(
    std::optional<double> percent, const QString &caption = {}, double size = 72, double stroke = 7);
// The mid, offlane and soft-support kill-participation card: the ring and the
// phase's kills, deaths and assists.
PhaseBlock kpCard(std::optional<double> killParticipation, qint64 kills, qint64 deaths, qint64 assists);
// The XP ring's percent from "current/needed": 0 without a "/" or a
// positive need, at most 100, and never past one turn either way.
double levelProgress(const std::optional<QString> &progress);
PhaseBlock levelBlock(std::optional<qint64> level, std::optional<qint64> xp, std::optional<QString> progress,
    const QString &label = QStringLiteral("Level @ 10 min"));
PhaseBlock diffBar(const QString &label, double value, double max, const std::function<QString(double)> &format);
PhaseBlock buybackTimeline(const QList<PhaseDeath> &deaths, qint64 startSeconds, qint64 endSeconds);
PhaseBlock buybackLegend(const QList<PhaseDeath> &deaths);
// The "Buyback Readiness" sub-block every late panel ends with when its log is
// not empty.
PhaseBlock buybackReadiness(const QList<PhaseDeath> &deaths, qint64 startSeconds, qint64 endSeconds);

BuybackDeathState deathState(const PhaseDeath &death);
// The death's time, then what its buyback situation was.
QString buybackHoverText(const PhaseDeath &death);
QList<PhaseDeath> deathsOf(const std::vector<DeathLog> &logs);

} // namespace PhaseBlocks

} // namespace quorvalis
