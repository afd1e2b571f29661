#pragma once

#include <QQuickPaintedItem>

namespace quorvalis {

// The setter of a painted item's look: stores a changed value, tells QML
// and asks for a repaint; an equal value does nothing. Returns whether the
// value changed, so an item can drop a cached rendering.
template<typename Item, typename T, typename Signal>
bool setPaintedProperty(Item *item, T &field, const T &value, Signal changed)
{
    if (field == value)
        return false;
    field = value;
    Q_EMIT(item->*changed)();
    item->update();
    return true;
}

} // namespace quorvalis
