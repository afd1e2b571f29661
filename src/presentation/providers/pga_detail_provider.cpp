#include "presentation/providers/pga_detail_provider.h"

namespace quorvalis {

void PGADetailProvider::updateAuth(const QString &token, const QString &steamId)
{
    m_token = token;
    m_steamId = steamId;
    Q_EMIT authUpdated();
}

} // namespace quorvalis
