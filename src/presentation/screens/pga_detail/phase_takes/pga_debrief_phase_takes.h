#pragma once

// The debrief's phase takes as the tab draws them: one entry per AI phase
// take of the held document, with its texts, verdict, proof stats and place
// in the panel. Rebuilt only when the tab holds another document.

#include "presentation/screens/pga_detail/phase_takes/pga_phase_take_rules.h"
#include "presentation/widgets/pga_v3/pga_v3_document.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quorvalis {

class PgaDebriefPhaseTakes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvalis::PgaV3Document document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(int count READ count NOTIFY takesChanged)
    // Maps with the members of PgaPhaseTakeView; strength and concern are
    // null when the card shows none.
    Q_PROPERTY(QVariantList takes READ takes NOTIFY takesChanged)

public:
    explicit PgaDebriefPhaseTakes(QObject *parent = nullptr);

    PgaV3Document document() const { return m_document; }
    void setDocument(const PgaV3Document &document);
    int count() const { return int(m_takes.size()); }
    QVariantList takes() const;

    Q_INVOKABLE static bool isWide(qreal availableWidth) { return PgaPhaseTakeRules::isWide(availableWidth); }

    static QVariantMap entryOf(const PgaPhaseTakeView &take);

Q_SIGNALS:
    void documentChanged();
    void takesChanged();

private:
    PgaV3Document m_document;
    std::vector<PgaPhaseTakeView> m_takes;
};

} // namespace quorvalis
