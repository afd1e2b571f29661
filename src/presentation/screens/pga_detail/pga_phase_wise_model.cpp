/*
 * Holds one analysis document and derives from it the role key, the subtitle and the phase panels
 * that QML binds to. The constructor derives them once from an empty document, so the properties
 * are filled before any document is set.
 */
#include "presentation/screens/pga_detail/pga_phase_wise_model.h"

#include "presentation/screens/pga_detail/pga_phase_wise_section.h"
#include "presentation/screens/pga_detail/phase_views/phase_role_views.h"
#include "presentation/widgets/pga_v3/pga_v3_format.h"

namespace quorvalis {

PgaPhaseWiseModel::PgaPhaseWiseModel(QObject *parent) : QObject(parent)
{
    reread();
}

void PgaPhaseWiseModel::setDocument(const PgaV3Document &document)
{
    if (document == m_document)
        return;
    m_document = document;
    Q_EMIT documentChanged();
    // Runs between the two signals: a listener to documentChanged still reads the previous role
    // and panels, and changed announces the new ones.
    reread();
    Q_EMIT changed();
}

QString PgaPhaseWiseModel::title() const
{
    return PgaPhaseWiseSection::title();
}

void PgaPhaseWiseModel::reread()
{
    // Without a document the section still stands: the carry layout's three
    // empty panels.
    const PGADetailsModel none;
    const PGADetailsModel &document = m_document.model ? *m_document.model : none;
    m_roleKey = PgaV3Format::normalizeRole(document.hero_specific_info.position);
    m_subtitle = PgaPhaseWiseSection::_phaseSubtitle(m_roleKey);
    m_spec = PhaseRoleViews::build(document).toVariant();
}

} // namespace quorvalis
