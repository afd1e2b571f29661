#include "presentation/providers/lessons_provider.h"

namespace quorvalis {

void LessonsProvider::updateAuth(const QString &token, const QString &steamId)
{
    m_token = token;
    m_steamId = steamId;
    Q_EMIT authUpdated();
}

} // namespace quorvalis
