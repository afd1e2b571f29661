import QtQuick

// Holds one object made from `component`, remade when the component
// changes. Unlike a Loader it makes the object in the component's own
// context, so a component bound to the file that declares it can be placed
// by another file. The object fills the slot; the slot takes its implicit
// size.
Item {
    id: root

    property Component component: null
    readonly property Item item: root.current
    property Item current: null

    implicitWidth: root.current ? root.current.implicitWidth : 0
    implicitHeight: root.current ? root.current.implicitHeight : 0

    function rebuild() {
        if (root.current) {
            // Out of the scene now; destroy() waits for the event loop.
            root.current.parent = null;
            root.current.destroy();
        }
        root.current = root.component ? root.component.createObject(root) : null;
        if (root.current) {
            root.current.width = Qt.binding(() => root.width);
            root.current.height = Qt.binding(() => root.height);
        }
    }

    onComponentChanged: root.rebuild()
    Component.onCompleted: root.rebuild()
    Component.onDestruction: {
        if (root.current)
            root.current.destroy();
    }
}
