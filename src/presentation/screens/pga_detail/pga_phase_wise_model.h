#pragma once

// The phase-wise section for the scorecard's QML: the role the held
// document's position names, that role's layout summary, and the role's
// phase panels as the renderer draws them (PhaseViewSpec::toVariant), built
// again only when the tab holds another document.

#include "presentation/widgets/pga_v3/pga_v3_document.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PgaPhaseWiseModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::PgaV3Document document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    // One of the five role keys; "carry" without a document.
    Q_PROPERTY(QString roleKey READ roleKey NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList spec READ spec NOTIFY changed)

public:
    explicit PgaPhaseWiseModel(QObject *parent = nullptr);

    PgaV3Document document() const { return m_document; }
    void setDocument(const PgaV3Document &document);
    QString title() const;
    QString roleKey() const { return m_roleKey; }
    QString subtitle() const { return m_subtitle; }
    QVariantList spec() const { return m_spec; }

Q_SIGNALS:
    void documentChanged();
    void changed();

private:
    void reread();

    PgaV3Document m_document;
    QString m_roleKey;
    QString m_subtitle;
    QVariantList m_spec;
};

} // namespace quorvalis
