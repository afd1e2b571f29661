#pragma once

// The interface-size key bindings. A binding matches only with exactly the
// modifiers listed (the keypad counts as a modifier here, as Qt reports it).

#include <QList>
#include <Qt>

#include <functional>

namespace quorvalis {

class UiScaleController;

class UiScaleShortcuts
{
public:
    struct Binding
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> action;
    };

    // `metaIsPrimary`: the platform's primary modifier is Meta (the
    // application passes false: Ctrl).
    static QList<Binding> bindingsFor(UiScaleController &controller, bool metaIsPrimary);

    // Runs the matching binding's action; false when none matches.
    static bool handle(
        UiScaleController &controller, int key, Qt::KeyboardModifiers modifiers, bool metaIsPrimary = false);
};

} // namespace quorvalis
