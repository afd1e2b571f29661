/*
 * Offers key presses to the shortcut handler before the watched object gets them, and passes on
 * whatever it does not take.
 */
#include "root/ui_scale_key_filter.h"

#include "core/services/ui_scale/ui_scale_shortcuts.h"

#include <QKeyEvent>

namespace quorvalis {

UiScaleKeyFilter::UiScaleKeyFilter(UiScaleController &controller, QObject *parent)
    : QObject(parent), m_controller(controller)
{ }

bool UiScaleKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true ends delivery, so a handled key never reaches the watched object.
        if (UiScaleShortcuts::handle(m_controller, key->key(), key->modifiers()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvalis
