/*
 * Turns one match's analysis document into display-ready texts and numbers for the debrief tab. A
 * new match id or a provider notification leads to reread, which fetches the document held for
 * that id, rebuilds the whole view through viewOf if the document differs, and then emits
 * viewChanged. The getters read that stored view, so their values stay consistent with each other
 * between two signals. Controllers made without explicit collaborators copy a process-wide set, so
 * installCollaborators has to run before they are created.
 */
#include "presentation/screens/pga_detail/pga_debrief_controller.h"

#include "core/utils/date_formatter.h"
#include "core/utils/icon_helpers.h"
#include "presentation/providers/pga_detail_provider.h"
#include "presentation/screens/pga_detail/pga_debrief_rules.h"
#include "presentation/screens/pga_detail/phase_takes/pga_phase_take_rules.h"
#include "presentation/widgets/pga_v3/pga_v3_data_adapter.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

#include <QLoggingCategory>
#include <QVariantMap>

#include <stdexcept>

namespace quorvalis {

namespace {

Q_LOGGING_CATEGORY(lcPgaDebrief, "quorvalis.pga.debrief")

PgaDebriefController::Collaborators &installed()
{
    // Built on first use, so it does not depend on the initialization order of other statics.
    // Until something is installed it holds a null provider and an empty clipboard function.
    static PgaDebriefController::Collaborators collaborators;
    return collaborators;
}

QString upperWithBlanks(const QString &text)
{
    QString out = text.toUpper();
    out.replace(u'_', u' ');
    return out;
}

} // namespace

// Takes a copy of the installed set, so a later installCollaborators does not reach controllers
// that already exist.
PgaDebriefController::PgaDebriefController(QObject *parent) : PgaDebriefController(installed(), parent)
{ }

PgaDebriefController::PgaDebriefController(Collaborators collaborators, QObject *parent)
    : QObject(parent), m_collaborators(std::move(collaborators))
{
    // With a null provider nothing is connected, and reread then ends up with no document.
    if (PGADetailProvider *provider = m_collaborators.provider)
        connect(provider, &PGADetailProvider::changed, this, &PgaDebriefController::reread);
}

PgaDebriefController::~PgaDebriefController() = default;

void PgaDebriefController::installCollaborators(Collaborators collaborators)
{
    installed() = std::move(collaborators);
}

void PgaDebriefController::setMatchId(const QString &matchId)
{
    if (matchId == m_matchId)
        return;
    m_matchId = matchId;
    // Goes out before the reread, so a slot on this signal still sees the previous match's view;
    // the new one is announced by viewChanged.
    Q_EMIT matchIdChanged();
    reread();
}

void PgaDebriefController::reread()
{
    // The held document of this tab's match only, never the provider's
    // current one, which may belong to a match opened since.
    std::shared_ptr<const PGADetailsModel> document;
    if (m_collaborators.provider && !m_matchId.isEmpty())
        document = m_collaborators.provider->getPGAForMatch(m_matchId);
    // Compares pointers, not contents: a notification about some other match costs no rebuild, and
    // a refreshed analysis has to arrive as a new object to be noticed.
    if (document == m_document)
        return;
    m_document = std::move(document);
    // Reads m_document because the local pointer has just been moved from. Document and view are
    // both replaced before the signal, so hasDocument and the texts agree in every slot.
    m_view = m_document ? viewOf(*m_document) : PgaDebriefHeroView {};
    Q_EMIT viewChanged();
}

PgaDebriefHeroView PgaDebriefController::viewOf(const PGADetailsModel &document)
{
    const GeneralMatchInfo &match = document.general_match_info;
    const HeroSpecificInfo &hero = document.hero_specific_info;
    const PgaV3DebriefData data = PgaV3DataAdapter::forDetails(document);
    PgaDebriefHeroView view;
    // Decided before the headline, because the fallback phrase depends on the result.
    view.isWin = PgaDebriefRules::isWin(hero);
    const PgaDebriefScores scores = PgaDebriefRules::teamScores(document);
    view.ownScore = scores.own;
    view.enemyScore = scores.enemy;
    // Cut as the takes' texts are: a reply's megabyte of text would hold
    // the window while it is laid out.
    view.headline = PgaPhaseTakeRules::shownText(
        PgaDebriefRules::_phraseFor(document.summary.defining_statement, data.phases, view.isWin),
        PgaPhaseTakeRules::kSentenceLimit);
    view.evidence = PgaPhaseTakeRules::shownText(document.summary.text, PgaPhaseTakeRules::kNoteLimit);
    view.durationLabel = match.duration_display;
    view.coachStatus = QStringLiteral("Finished analyzing ") + match.duration_display + QStringLiteral(" of replay");
    view.metaChips = metaChipsOf(document);
    view.heroName = hero.hero;
    view.heroId = hero.hero_id;
    view.heroInitials = PgaV3Format::heroInitials(hero.hero);
    // An id of zero or below, an unknown icon or an empty path each leave heroIconUrl empty, which
    // selects the initials.
    if (hero.hero_id > 0) {
        if (const std::optional<QString> path = HeroIconHelper::getHeroIconPath(hero.hero_id); path && !path->isEmpty())
            view.heroIconUrl = embeddedAssetUrl(*path);
    }
    // The position field wins here and actual_position is the fallback;
    // PgaDetailController::heroRole prefers them the other way round.
    const QString position = hero.position.isEmpty() ? hero.actual_position : hero.position;
    view.roleLabel = roleLabelFor(PgaV3Format::normalizeRole(position));
    view.team = hero.player_team;
    view.radiantTeam = PgaDebriefRules::isRadiantTeam(hero.player_team);
    view.kills = hero.player_kills;
    view.deaths = hero.player_deaths;
    view.assists = hero.player_assists;
    // A rank without a name becomes an empty string and gives the general title below; a name such
    // as "Divine" gives "VS DIVINE".
    view.rankName = RankIconHelper::getRankNameFromRankInfo(match.comparison_rank).value_or(QString());
    view.benchmarkTitle
        = view.rankName.isEmpty() ? QStringLiteral("VS BENCHMARK") : QStringLiteral("VS ") + view.rankName.toUpper();
    // Both counts come from the adapted data rather than the raw document, and are narrowed to int
    // for the properties.
    view.phaseCount = int(data.phases.size());
    view.keyItemCount = int(data.keyItems.size());
    return view;
}

// An empty result means no usable date, and metaChipsOf then leaves the chip out. Exceptions other
// than out_of_range pass through to the caller.
QString PgaDebriefController::_formatDate(qint64 startTime)
{
    try {
        return DateFormatter::formatUnixDate(startTime) + QStringLiteral(", ")
            + DateFormatter::formatUnixTime(startTime);
    } catch (const std::out_of_range &) {
        // A start time no calendar reaches is no start time at all.
        qCWarning(lcPgaDebrief) << "start time out of range:" << startTime;
        return {};
    }
}

QString PgaDebriefController::gameModeText(const QString &lobbyType, const QString &gameMode)
{
    // Empty parts are skipped before joining, so "ranked" with "all_pick" gives "RANKED, ALL
    // PICK", while an empty lobby type gives "ALL PICK" without a stray comma.
    QStringList parts;
    for (const QString &part : { lobbyType, gameMode }) {
        if (!part.isEmpty())
            parts << upperWithBlanks(part);
    }
    return parts.join(QStringLiteral(", "));
}

// Matches exact lower-case keys, so a raw position has to go through normalizeRole first; "Carry"
// would give an empty label.
QString PgaDebriefController::roleLabelFor(const QString &roleKey)
{
    if (roleKey == u"carry")
        return QStringLiteral("CARRY");
    if (roleKey == u"mid")
        return QStringLiteral("MID");
    if (roleKey == u"offlane")
        return QStringLiteral("OFFLANE");
    if (roleKey == u"soft_support")
        return QStringLiteral("SOFT SUPPORT");
    if (roleKey == u"hard_support")
        return QStringLiteral("HARD SUPPORT");
    return {};
}

// The chips keep a fixed order, and a missing fact drops its chip instead of showing a blank one,
// so the list can be empty.
QList<PgaDebriefMetaChip> PgaDebriefController::metaChipsOf(const PGADetailsModel &document)
{
    const GeneralMatchInfo &match = document.general_match_info;
    QList<PgaDebriefMetaChip> chips;
    if (match.match_id > 0) {
        const QString id = QString::number(match.match_id);
        chips.append({ QStringLiteral("MATCH ID"), id, id, true });
    }
    const qint64 startTime = document.hero_specific_info.start_time;
    if (startTime >= 1) {
        if (const QString playedAt = _formatDate(startTime); !playedAt.isEmpty())
            chips.append({ QStringLiteral("PLAYED AT"), playedAt, std::nullopt, false });
    }
    if (const QString mode = gameModeText(match.lobby_type, match.game_mode); !mode.isEmpty())
        chips.append({ QStringLiteral("GAME MODE"), mode, std::nullopt, false });
    return chips;
}

QVariantList PgaDebriefController::metaChips() const
{
    QVariantList chips;
    for (const PgaDebriefMetaChip &chip : m_view.metaChips) {
        // An absent copyValue becomes an empty string plus copyable false, since the map's reader
        // cannot see the optional itself.
        chips.append(QVariantMap { { QStringLiteral("label"), chip.label }, { QStringLiteral("value"), chip.value },
            { QStringLiteral("copyValue"), chip.copyValue.value_or(QString()) },
            { QStringLiteral("copyable"), chip.copyValue.has_value() }, { QStringLiteral("mono"), chip.mono } });
    }
    return chips;
}

QString PgaDebriefController::resultText() const
{
    // The default view has isWin false, so this text describes a result only while hasDocument is
    // true.
    return m_view.isWin ? QStringLiteral("VICTORY") : QStringLiteral("DEFEAT");
}

bool PgaDebriefController::copy(const QString &text)
{
    // Calling an empty std::function would throw, so a missing clipboard is reported as an
    // ordinary failed copy.
    if (!m_collaborators.setClipboardText) {
        qCWarning(lcPgaDebrief) << "no clipboard to copy to";
        return false;
    }
    // A failed write becomes a false return, which keeps a std::exception from travelling into the
    // QML engine that invokes this method.
    try {
        m_collaborators.setClipboardText(text);
    } catch (const std::exception &error) {
        qCWarning(lcPgaDebrief) << "clipboard write failed:" << error.what();
        return false;
    }
    return true;
}

} // namespace quorvalis
