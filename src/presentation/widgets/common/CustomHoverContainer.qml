pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// Shows a rich tooltip with a pointer arrow next to its content while the
// mouse is over it: below when there is room, else above. The tooltip lives
// in the window's overlay, so no scroll area clips it. It opens on the
// frame after the pointer enters and closes on the frame after it leaves,
// so a leave and an enter within one frame keep it open.
Item {
    id: root

    default property alias content: holder.data
    property Component tooltipContent: null
    property real tooltipWidth: HoverTooltip.defaultWidth
    // How long the pointer rests on the content before the tooltip opens.
    property int openDelay: 0
    property bool hovering: false
    // The tooltip on screen, or null.
    property Item tooltip: null

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder

        anchors.fill: parent
    }

    HoverHandler {
        onHoveredChanged: {
            root.hovering = hovered;
            settleTimer.interval = hovered ? root.openDelay : 0;
            settleTimer.restart();
        }
    }

    // Settles on the next turn of the event loop, after the frame that
    // delivered the pointer change (or after the open delay).
    Timer {
        id: settleTimer

        interval: 0
        onTriggered: root.settle()
    }

    function settle() {
        if (root.hovering && !root.tooltip)
            root.showTooltip();
        else if (!root.hovering)
            root.hideTooltip();
    }

    function targetRect(overlay: Item): rect {
        return root.mapToItem(overlay, 0, 0, root.width, root.height);
    }

    function showTooltip() {
        // A target that is not laid out yet shows nothing.
        if (root.width <= 0 || root.height <= 0 || !root.visible || !root.Window.window)
            return;
        const overlay = root.T.Overlay.overlay;
        if (!overlay)
            return;
        root.hideTooltip();
        root.tooltip = tooltipComponent.createObject(overlay);
    }

    function hideTooltip() {
        if (root.tooltip) {
            root.tooltip.destroy();
            root.tooltip = null;
        }
    }

    Component.onDestruction: root.hideTooltip()

    component TooltipItem: Item {
        id: tip

        property bool below: true
        property bool follows: false

        Component.onCompleted: {
            // The caller's content is made in its own context (a Loader
            // would make a new one, which bound components refuse).
            if (root.tooltipContent)
                root.tooltipContent.createObject(body, { width: body.width });
            tip.place();
        }

        objectName: "hoverTooltip"
        width: root.tooltipWidth
        height: column.implicitHeight
        z: 1000
        // The column sizes itself after the first placement (positioners
        // lay out at the next polish): a box above its target would
        // otherwise grow down over it.
        onHeightChanged: if (tip.parent) tip.place()

        function place() {
            const overlay = tip.parent;
            const p = HoverTooltip.place(root.targetRect(overlay), overlay.width, overlay.height,
                                         tip.width, tip.height);
            tip.below = p.below;
            tip.follows = p.below;
            tip.x = p.left;
            tip.y = p.top;
        }

        // Below the target it follows the target as the page moves; only
        // while open and in the foreground.
        FrameAnimation {
            running: tip.follows && MotionEnvironment.foreground
            onTriggered: {
                const overlay = tip.parent;
                const r = root.targetRect(overlay);
                tip.x = r.x + r.width / 2 - tip.width / 2;
                tip.y = r.y + r.height + HoverTooltip.gap;
            }
        }

        Column {
            id: column

            width: tip.width

            HoverTooltipArrowPainter {
                objectName: "hoverTooltip.arrowUp"
                visible: tip.below
                width: HoverTooltip.arrowWidth
                height: tip.below ? HoverTooltip.arrowHeight : 0
                anchors.horizontalCenter: parent.horizontalCenter
                pointingDown: false
            }
            Rectangle {
                objectName: "hoverTooltip.box"
                width: tip.width
                height: body.implicitHeight + 2 * HoverTooltip.padding
                color: HoverTooltip.fill
                border.color: HoverTooltip.border
                border.width: 1
                radius: 2

                Item {
                    id: body

                    x: HoverTooltip.padding
                    y: HoverTooltip.padding
                    width: tip.width - 2 * HoverTooltip.padding
                    height: childrenRect.height
                    implicitHeight: childrenRect.height
                }
            }
            HoverTooltipArrowPainter {
                objectName: "hoverTooltip.arrowDown"
                visible: !tip.below
                width: HoverTooltip.arrowWidth
                height: tip.below ? 0 : HoverTooltip.arrowHeight
                anchors.horizontalCenter: parent.horizontalCenter
                pointingDown: true
            }
        }
    }

    Component {
        id: tooltipComponent

        TooltipItem {}
    }
}
