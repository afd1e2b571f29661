#pragma once

// What a key press means to the role hotkeys: a modifier name ("ctrl",
// "shift", "alt", "meta"), or the printable name of the key without Shift
// ("1" for Shift+1), read from the platform's layout tables when it can and
// from Qt's key otherwise (offscreen runs, synthetic events).

#include <QString>

class QKeyEvent;

namespace quorvalis {

// "ctrl", "shift", "alt" or "meta" for a modifier key (left, right or
// either); empty for any other key.
QString hotkeyModifierName(int qtKey);

// The key's name from Qt's key alone; Qt gives shifted symbols for a held
// Shift, so the main row's symbols are read as its digits (US layout).
QString hotkeyLabelForQtKey(int qtKey, Qt::KeyboardModifiers modifiers = {});

// The platform's name of the pressed key, else hotkeyLabelForQtKey.
QString hotkeyLabelForEvent(const QKeyEvent &event);

} // namespace quorvalis
