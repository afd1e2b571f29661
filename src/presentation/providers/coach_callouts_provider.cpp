#include "presentation/providers/coach_callouts_provider.h"

namespace quorvalis {

void CoachCalloutsProvider::updateAuth(const QString &token)
{
    m_token = token;
    Q_EMIT authUpdated();
}

} // namespace quorvalis
