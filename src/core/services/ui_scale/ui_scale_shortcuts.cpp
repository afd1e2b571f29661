/*
 * Builds a table that ties key and modifier pairs to the controller's increase, decrease and
 * reset, and runs the first entry that equals a key press. The table is built anew for each press.
 */
#include "core/services/ui_scale/ui_scale_shortcuts.h"

#include "core/services/ui_scale/ui_scale_controller.h"

namespace quorvalis {

QList<UiScaleShortcuts::Binding> UiScaleShortcuts::bindingsFor(UiScaleController &controller, bool metaIsPrimary)
{
    const Qt::KeyboardModifiers primary = metaIsPrimary ? Qt::MetaModifier : Qt::ControlModifier;
    // The actions hold the controller by reference, so a returned list must not outlive it.
    auto increase = [&controller] { controller.increase(); };
    auto decrease = [&controller] { controller.decrease(); };
    auto reset = [&controller] { controller.reset(); };
    // Plus and equals share a key on many layouts, so both count, with or without Shift.
    return {
        { Qt::Key_Equal, primary, increase },
        { Qt::Key_Equal, primary | Qt::ShiftModifier, increase },
        { Qt::Key_Plus, primary, increase },
        { Qt::Key_Plus, primary | Qt::ShiftModifier, increase },
        { Qt::Key_Plus, primary | Qt::KeypadModifier, increase },
        { Qt::Key_Minus, primary, decrease },
        { Qt::Key_Minus, primary | Qt::KeypadModifier, decrease },
        { Qt::Key_0, primary, reset },
        { Qt::Key_0, primary | Qt::KeypadModifier, reset },
    };
}

bool UiScaleShortcuts::handle(
    UiScaleController &controller, int key, Qt::KeyboardModifiers modifiers, bool metaIsPrimary)
{
    for (const Binding &binding : bindingsFor(controller, metaIsPrimary)) {
        // Modifiers must be equal, not merely contained: Ctrl+Alt+Minus matches nothing and is
        // left to the caller.
        if (binding.key == key && binding.modifiers == modifiers) {
            binding.action();
            return true;
        }
    }
    return false;
}

} // namespace quorvalis
