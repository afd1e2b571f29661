pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Lays the application out at its logical size and stretches it to fill the
// window by one uniform zoom, so every design pixel is drawn `zoom` times
// larger. A tap anywhere takes the keyboard focus away from the focused
// control, and the interface-size shortcuts work wherever the focus is.
Item {
    id: shell

    required property Window window
    required property UiScaleController uiScale
    property ResponsiveUtil responsive: null
    default property alias content: logical.data

    // The step value is passed so that the binding follows the player's
    // interface size as well as the window's size.
    readonly property real zoom: uiScale ? zoomFor(width, height, uiScale.value) : 1

    function zoomFor(w: real, h: real, step: real): real {
        return step > 0 ? uiScale.zoomForWindow(w, h) : 1;
    }

    anchors.fill: parent

    Item {
        id: logical
        objectName: "logicalRoot"
        width: shell.width / shell.zoom
        height: shell.height / shell.zoom
        scale: shell.zoom
        transformOrigin: Item.TopLeft

        onWidthChanged: if (shell.responsive) shell.responsive.init(width, height)
        Component.onCompleted: if (shell.responsive) shell.responsive.init(width, height)
    }

    TapHandler {
        gesturePolicy: TapHandler.DragThreshold
        grabPermissions: PointerHandler.ApprovesTakeOverByAnything
        onTapped: if (shell.window.activeFocusItem) shell.window.activeFocusItem.focus = false
    }
}
