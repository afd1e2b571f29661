/*
 * Picks heroes to try next and words them for display. A role's hero rows become a short list of
 * anchors and a games count, and each anchor, in order, may contribute one similar hero that
 * scores enough above it and has few games. The text functions turn names, ranks, reasons and the
 * data version into display strings and play no part in the selection.
 */
#include "presentation/screens/goals/try_next/try_next_selection.h"

#include "core/utils/icon_helpers.h"
#include "presentation/screens/goals/card/goal_text_rules.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QLocale>
#include <QSet>

namespace quorvalis {

QString TryNextSuggestion::toString() const
{
    return QStringLiteral("TryNextSuggestion(%1 plays like %2, #%3/%4)")
        .arg(heroId)
        .arg(sourceHeroId)
        .arg(rank ? QString::number(*rank) : QStringLiteral("null"))
        .arg(of);
}

size_t qHash(const TryNextSuggestion &s, size_t seed)
{
    // The has_value term keeps a missing rank apart from a rank of -1. Display names don't affect
    // the hash.
    return qHashMulti(seed, s.heroId, s.sourceHeroId, s.reason, s.rank.value_or(-1), s.rank.has_value(), s.of);
}

namespace {

// Has to pass before a score is dereferenced; the loop below relies on this for anchors and
// candidates alike.
bool usable(const MetaSummary &meta)
{
    return !meta.insufficientData && meta.score.has_value();
}

} // namespace

QList<TryNextSuggestion> selectTryNext(
    const QList<qint64> &anchorIds, const QHash<qint64, qint64> &gamesByHero, const SimilarHeroesFile &file)
{
    const QSet<qint64> anchorSet(anchorIds.cbegin(), anchorIds.cend());
    QSet<qint64> chosen;
    QList<TryNextSuggestion> result;
    for (const qint64 anchorId : anchorIds) {
        // A pass adds at most one suggestion, so checking here is enough to hold the limit.
        if (result.size() >= kTryNextMaxSuggestions)
            return result;
        const auto anchor = file.anchors.constFind(anchorId);
        if (anchor == file.anchors.cend() || !usable(anchor->meta))
            continue;
        const double anchorScore = *anchor->meta.score;
        // The first candidate in file order that passes every test wins, not the one with the
        // highest score.
        for (const SimilarCandidate &candidate : anchor->similar) {
            if (!usable(candidate.meta) || *candidate.meta.score - anchorScore < kTryNextMinScoreGain)
                continue;
            // Heroes that are anchors further down the list are excluded too, as are those an
            // earlier anchor already brought in.
            if (candidate.heroId == anchorId || anchorSet.contains(candidate.heroId)
                || chosen.contains(candidate.heroId))
                continue;
            // A hero without a games entry counts as 0 games. The reasons test also guards the
            // first() call below.
            if (gamesByHero.value(candidate.heroId, 0) > kTryNextMaxGames || candidate.reasons.isEmpty())
                continue;
            chosen.insert(candidate.heroId);
            result.append({ candidate.heroId, candidate.heroDisplay, anchorId, anchor->heroDisplay,
                candidate.reasons.first(), candidate.meta.rank, candidate.meta.of });
            break;
        }
    }
    return result;
}

QList<TryNextSuggestion> selectTryNextForRole(
    const std::vector<RoleHeroStatsModel> &heroes, const SimilarHeroesFile &file)
{
    QHash<qint64, qint64> games;
    // Repeated rows add up, 3 and 4 games giving 7. Heroes beyond the anchors count too, because
    // candidates are checked against this table.
    for (const RoleHeroStatsModel &hero : heroes)
        games[hero.heroId] += hero.gamesPlayed;
    QList<qint64> anchors;
    // Takes the leading rows as given, so the caller's order decides who becomes an anchor.
    for (size_t i = 0; i < heroes.size() && i < size_t(kTryNextAnchors); ++i)
        anchors << heroes[i].heroId;
    return selectTryNext(anchors, games, file);
}

std::optional<QString> tryNextFootnote(const SharedDataVersion &version)
{
    if (!version.corpus)
        return std::nullopt;
    const SharedDataCorpus &corpus = *version.corpus;
    QString date;
    if (corpus.through) {
        const QDateTime through = QDateTime::fromString(*corpus.through, Qt::ISODate);
        // Local time can move the date: 23:00 UTC on the 4th is the 5th at UTC+2. An unreadable
        // date only drops the "through" part.
        if (through.isValid())
            date = QLocale().toString(through.toLocalTime().date(), QStringLiteral("d MMM yyyy"));
    }
    const double share
        = corpus.bracketShares.value(QStringLiteral("divine"), 0) + corpus.bracketShares.value(QStringLiteral("immortal"), 0);
    const QString label = share >= kTryNextDivineShare ? QStringLiteral("mostly Divine+") : QStringLiteral("high-MMR");
    QString text = QStringLiteral("From ") + label + QStringLiteral(" games");
    if (!date.isEmpty())
        text += QStringLiteral(" through ") + date;
    return text;
}

QString tryNextRankText(qint64 rank, const QString &roleKey)
{
    return u'#' + QString::number(rank) + u' ' + QString(roleKey).replace(u'_', u' ');
}

QString tryNextHeroName(qint64 heroId, const QString &display, const HeroNameLookup &lookup)
{
    std::optional<QString> fromTable;
    // A given lookup replaces the hero table: if it finds nothing, the display name is next, not
    // the table.
    if (lookup) {
        fromTable = lookup(heroId);
    } else if (const std::optional<Json> hero = HeroIconHelper::getHeroById(heroId)) {
        if (const auto name = hero->find("hero_name"); name != hero->end() && name->is_string())
            fromTable = QString::fromStdString(name->get<std::string>());
    }
    if (fromTable && !fromTable->isEmpty())
        return *fromTable;
    if (!display.isEmpty())
        return display;
    return QStringLiteral("Unknown hero");
}

QString tryNextReasonLine(const QString &reason)
{
    QString line = goalCopyWithoutDashes(reason);
    if (!line.isEmpty())
        line.replace(0, 1, line.left(1).toUpper());
    return line;
}

QString tryNextAccessibleLabel(const QString &heroName, const QString &anchorName, const QString &reasonLine,
    std::optional<qint64> rank, const QString &roleKey)
{
    QString label = heroName + QStringLiteral(" plays like ") + anchorName + QStringLiteral(". ") + reasonLine + u'.';
    // Rank 3 with soft_support adds "Number 3 soft support." to the label; without a rank the
    // label ends after the reason.
    if (rank)
        label += QStringLiteral(" Number ") + QString::number(*rank) + u' ' + QString(roleKey).replace(u'_', u' ')
            + u'.';
    return label;
}

} // namespace quorvalis
