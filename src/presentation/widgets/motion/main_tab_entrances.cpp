#include "presentation/widgets/motion/main_tab_entrances.h"

namespace quorvalis {

void MainTabEntrances::setCurrentIndex(int index)
{
    // The first index is where the shell starts: every tab begins at 0.
    if (!m_built) {
        m_built = true;
        m_currentIndex = index;
        Q_EMIT currentIndexChanged();
        return;
    }
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    ++m_generations[index];
    Q_EMIT currentIndexChanged();
    Q_EMIT generationsChanged();
}

QVariantMap MainTabEntrances::generations() const
{
    QVariantMap map;
    for (auto it = m_generations.cbegin(); it != m_generations.cend(); ++it)
        map.insert(QString::number(it.key()), it.value());
    return map;
}

} // namespace quorvalis
