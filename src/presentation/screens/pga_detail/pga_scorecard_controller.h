#pragma once

// The scorecard tab's view data: the held analysis document of its match,
// read again whenever the analysis provider notifies, turned into the
// overview and general-stats cards. It never loads; the page does.

#include "presentation/widgets/pga_v3/pga_v3_document.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PGADetailProvider;

class PgaScorecardController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString matchId READ matchId WRITE setMatchId NOTIFY matchIdChanged)
    Q_PROPERTY(bool hasDocument READ hasDocument NOTIFY changed)
    // The held document the role and phase sections read; null while there
    // is nothing to grade.
    Q_PROPERTY(quorvalis::PgaV3Document document READ document NOTIFY changed)
    // "pga.scorecard." and the document's match id: the sections' entrance
    // plays once per match while the application runs.
    Q_PROPERTY(QString entranceKey READ entranceKey NOTIFY changed)
    Q_PROPERTY(QString overviewDescription READ overviewDescription NOTIFY changed)
    Q_PROPERTY(QVariantList overviewCards READ overviewCards NOTIFY changed)
    Q_PROPERTY(QString generalDescription READ generalDescription NOTIFY changed)
    Q_PROPERTY(QVariantList generalCards READ generalCards NOTIFY changed)

public:
    struct Collaborators
    {
        QPointer<PGADetailProvider> provider;
    };

    // Over the collaborators start-up installed.
    explicit PgaScorecardController(QObject *parent = nullptr);
    explicit PgaScorecardController(Collaborators collaborators, QObject *parent = nullptr);

    static void installCollaborators(Collaborators collaborators);

    QString matchId() const { return m_matchId; }
    void setMatchId(const QString &matchId);
    bool hasDocument() const { return m_hasDocument; }
    PgaV3Document document() const { return m_document; }
    QString entranceKey() const { return m_entranceKey; }
    QString overviewDescription() const { return m_overviewDescription; }
    QVariantList overviewCards() const { return m_overviewCards; }
    QString generalDescription() const { return m_generalDescription; }
    QVariantList generalCards() const { return m_generalCards; }

Q_SIGNALS:
    void matchIdChanged();
    void changed();

private:
    void reread();

    Collaborators m_collaborators;
    QString m_matchId;
    bool m_hasDocument = false;
    PgaV3Document m_document;
    QString m_entranceKey;
    QString m_overviewDescription;
    QVariantList m_overviewCards;
    QString m_generalDescription;
    QVariantList m_generalCards;
};

} // namespace quorvalis
