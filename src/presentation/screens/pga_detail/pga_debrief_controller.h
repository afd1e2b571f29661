#pragma once

// The debrief tab's reading of one match's analysis: every text its header,
// match facts and hero strip show, the result and score order, and the copy
// action of the match id chip. The tab only draws what this holds; it re-reads
// the held document whenever the analysis provider notifies.

#include "data/models/pga_detailed/pga_details_model.h"
#include "presentation/widgets/pga_v3/pga_v3_document.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvalis {

class PGADetailProvider;

struct PgaDebriefMetaChip
{
    QString label;
    QString value;
    // Only the match id can be copied.
    std::optional<QString> copyValue;
    bool mono = false;

    bool operator==(const PgaDebriefMetaChip &) const = default;
};

// What the hero section shows of one document.
struct PgaDebriefHeroView
{
    QString headline;
    QString evidence;
    QString durationLabel;
    QString coachStatus;
    QList<PgaDebriefMetaChip> metaChips;
    QString heroName;
    qint64 heroId = 0;
    QString heroInitials;
    // An application asset address, or empty for the initials.
    QString heroIconUrl;
    QString roleLabel;
    QString team;
    bool radiantTeam = false;
    qint64 kills = 0;
    qint64 deaths = 0;
    qint64 assists = 0;
    bool isWin = false;
    qint64 ownScore = 0;
    qint64 enemyScore = 0;
    QString rankName;
    QString benchmarkTitle;
    int phaseCount = 0;
    int keyItemCount = 0;

    bool operator==(const PgaDebriefHeroView &) const = default;
};

class PgaDebriefController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY matchIdChanged)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY viewChanged)
    // The held document the panels below the header read.
    Q_PROPERTY(quorvalis::PgaV3Document document READ document NOTIFY viewChanged)
    Q_PROPERTY(QString headline READ headline NOTIFY viewChanged)
    Q_PROPERTY(QString evidence READ evidence NOTIFY viewChanged)
    Q_PROPERTY(QString durationLabel READ durationLabel NOTIFY viewChanged)
    Q_PROPERTY(QString coachStatus READ coachStatus NOTIFY viewChanged)
    Q_PROPERTY(QVariantList metaChips READ metaChips NOTIFY viewChanged)
    Q_PROPERTY(QString heroName READ heroName NOTIFY viewChanged)
    Q_PROPERTY(QString heroInitials READ heroInitials NOTIFY viewChanged)
    Q_PROPERTY(QString heroIconUrl READ heroIconUrl NOTIFY viewChanged)
    Q_PROPERTY(QString roleLabel READ roleLabel NOTIFY viewChanged)
    Q_PROPERTY(QString team READ team NOTIFY viewChanged)
    Q_PROPERTY(bool radiantTeam READ radiantTeam NOTIFY viewChanged)
    Q_PROPERTY(QString kills READ kills NOTIFY viewChanged)
    Q_PROPERTY(QString deaths READ deaths NOTIFY viewChanged)
    Q_PROPERTY(QString assists READ assists NOTIFY viewChanged)
    Q_PROPERTY(bool isWin READ isWin NOTIFY viewChanged)
    Q_PROPERTY(QString ownScore READ ownScore NOTIFY viewChanged)
    Q_PROPERTY(QString enemyScore READ enemyScore NOTIFY viewChanged)
    Q_PROPERTY(QString resultText READ resultText NOTIFY viewChanged)
    Q_PROPERTY(QString benchmarkTitle READ benchmarkTitle NOTIFY viewChanged)
    // The comparison rank's name, empty when the rank table has none.
    Q_PROPERTY(QString rankName READ rankName NOTIFY viewChanged)
    Q_PROPERTY(int phaseCount READ phaseCount NOTIFY viewChanged)
    Q_PROPERTY(int keyItemCount READ keyItemCount NOTIFY viewChanged)

public:
    struct Collaborators
    {
        QPointer<PGADetailProvider> provider;
        // Writes plain text to the system clipboard.
        std::function<void(const QString &text)> setClipboardText;
    };

    // Over the collaborators start-up installed.
    explicit PgaDebriefController(QObject *parent = nullptr);
    explicit PgaDebriefController(Collaborators collaborators, QObject *parent = nullptr);
    ~PgaDebriefController() override;

    static void installCollaborators(Collaborators collaborators);

    // Pure readings of a document, for the properties below and for tests.
    static PgaDebriefHeroView viewOf(const PGADetailsModel &document);
    // "PLAYED AT": the local start date and time, "5 Mar 2026, 09:41 PM".
    static QString _formatDate(qint64 startTime);
    // "GAME MODE": the lobby type and game mode that are given, upper-cased,
    // "_" read as a blank, joined by ", ".
    static QString gameModeText(const QString &lobbyType, const QString &gameMode);
    // CARRY, MID, OFFLANE, SOFT SUPPORT, HARD SUPPORT; empty for another key.
    static QString roleLabelFor(const QString &roleKey);
    static QList<PgaDebriefMetaChip> metaChipsOf(const PGADetailsModel &document);
    // The hero panel's two columns need more than this inner width.
    Q_INVOKABLE static bool isWide(qreal innerWidth) { return innerWidth > 1100.0; }

    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &matchId);

    bool hasDocument() const { return m_document != nullptr; }
    PgaV3Document document() const { return PgaV3Document { m_document }; }
    QString headline() const { return m_view.headline; }
    QString evidence() const { return m_view.evidence; }
    QString durationLabel() const { return m_view.durationLabel; }
    QString coachStatus() const { return m_view.coachStatus; }
    QVariantList metaChips() const;
    QString heroName() const { return m_view.heroName; }
    QString heroInitials() const { return m_view.heroInitials; }
    QString heroIconUrl() const { return m_view.heroIconUrl; }
    QString roleLabel() const { return m_view.roleLabel; }
    QString team() const { return m_view.team; }
    bool radiantTeam() const { return m_view.radiantTeam; }
    QString kills() const { return QString::number(m_view.kills); }
    QString deaths() const { return QString::number(m_view.deaths); }
    QString assists() const { return QString::number(m_view.assists); }
    bool isWin() const { return m_view.isWin; }
    QString ownScore() const { return QString::number(m_view.ownScore); }
    QString enemyScore() const { return QString::number(m_view.enemyScore); }
    QString resultText() const;
    QString benchmarkTitle() const { return m_view.benchmarkTitle; }
    QString rankName() const { return m_view.rankName; }
    int phaseCount() const { return m_view.phaseCount; }
    int keyItemCount() const { return m_view.keyItemCount; }

    // Writes the text to the clipboard; true once it is written, so the chip
    // confirms only a copy that happened.
    Q_INVOKABLE bool copy(const QString &text);

Q_SIGNALS:
    void matchIdChanged();
    void viewChanged();

private:
    void reread();

    Collaborators m_collaborators;
    QString m_matchId;
    std::shared_ptr<const PGADetailsModel> m_document;
    PgaDebriefHeroView m_view;
};

} // namespace quorvalis
