#pragma once

// The role-specific section's view data for the scorecard's QML: the held
// document's role record as cards, rebuilt only when another document comes.
// The grid packs them by its own width (ScGrid).

#include "presentation/widgets/pga_v3/pga_v3_document.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

struct ScRoleCardSpec;

class PgaRoleSectionModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::PgaV3Document document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    // Per card: title, tip, statCount, isTile, items ({ heading, row }) and,
    // for a tile, tile ({ tip, caption, row }).
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    using QObject::QObject;

    PgaV3Document document() const { return m_document; }
    void setDocument(const PgaV3Document &document);
    bool shown() const { return m_shown; }
    QString title() const { return m_title; }
    QString description() const { return m_description; }
    QVariantList cards() const { return m_cards; }

    static QVariantMap cardMap(const ScRoleCardSpec &spec);

Q_SIGNALS:
    void documentChanged();
    void changed();

private:
    PgaV3Document m_document;
    bool m_shown = false;
    QString m_title;
    QString m_description;
    QVariantList m_cards;
};

} // namespace quorvalis
