/*
 * Counts the error changes that call for a shake.
 */
#include "presentation/widgets/settings/field_shake_rule.h"

namespace quorvalis {

SettingsFieldShake::SettingsFieldShake(const QString &initialError, QObject *parent)
    : QObject(parent), m_error(initialError)
{ }

void SettingsFieldShake::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
    // An error set while QML builds the object is stored and announced, not counted.
    if (m_building || error.isEmpty())
        return;
    ++m_count;
    Q_EMIT countChanged();
}

} // namespace quorvalis
