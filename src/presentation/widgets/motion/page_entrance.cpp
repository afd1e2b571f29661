#include "presentation/widgets/motion/page_entrance.h"

namespace quorvalis {

PageEntrance::PageEntrance(QQuickItem *parent) : QQuickItem(parent)
{ }

void PageEntrance::setGeneration(int generation)
{
    if (generation == m_generation)
        return;
    m_generation = generation;
    Q_EMIT generationChanged();
}

PageEntrance *PageEntrance::nearest(const QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (auto *page = qobject_cast<PageEntrance *>(p))
            return page;
    }
    return nullptr;
}

std::optional<int> PageEntrance::generationOf(const QQuickItem *item)
{
    if (const PageEntrance *page = nearest(item))
        return page->generation();
    return std::nullopt;
}

} // namespace quorvalis
