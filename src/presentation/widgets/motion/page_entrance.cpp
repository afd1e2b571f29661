/*
 * Puts a generation number on a page item, which views below find by walking up their visual
 * parents. A PageEntranceWatch makes that walk once, in attach, remembers the number it found and
 * calls back when the page reports a different one.
 */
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

void PageEntranceWatch::attach(const QQuickItem *target, QObject *context, std::function<void()> onNewGeneration)
{
    m_page = PageEntrance::nearest(target);
    m_generation = m_page ? std::optional(m_page->generation()) : std::nullopt;
    if (!m_page)
        return;
    // The lambda holds a raw pointer to this watch, which is no QObject, so the watch must live as
    // long as context; destroying context ends the connection.
    QObject::connect(m_page, &PageEntrance::generationChanged, context, [this, onNewGeneration] {
        if (!m_page || m_generation == m_page->generation())
            return;
        m_generation = m_page->generation();
        onNewGeneration();
    });
}

} // namespace quorvalis
