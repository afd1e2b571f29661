pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A web beside its side column, with the legend under the web. The wheel
// is centred in the height above the legend, the legend sits at the bottom
// under the wheel, the side column at the top; what is left of the width
// goes half to the left inset and half to the gap before the side column.
Item {
    id: root

    property real graphHeight: NaN
    property real sideWidth: 340
    // NaN for none.
    property real sideMinHeight: NaN
    // What the legend's text is scaled by: the window's text factor, as
    // the legend's own style.
    property real textScale: AppScale.textFactor
    // Each is made in its own file's context, in a slot that carries the
    // stage's `layout`.
    property Component wheel: null
    property Component side: null
    property Component overlay: null
    // radar, labelScale, sideWidth, leftPad, columnGap, and the frame's
    // padLeft, padTop, padRight, padBottom.
    readonly property var layout: RiWebGeometry.stageLayout(root.budget, root.width, root.sideWidth, root.textScale)
    // The viewport is read again when the window's height or the stage's
    // width changes.
    readonly property real budget: {
        root.Window.height;
        root.width;
        return RiWebGeometry.graphBudget(root.graphHeight, root);
    }

    readonly property real radar: root.layout.radar
    readonly property real bodyHeight: Math.max(sideBox.height, root.radar + 16 + legend.height)

    implicitHeight: root.layout.padTop + root.bodyHeight + root.layout.padBottom

    Item {
        id: body

        objectName: "web-stage-body"
        x: root.layout.padLeft
        y: root.layout.padTop
        width: Math.max(0, root.width - root.layout.padLeft - root.layout.padRight)
        height: root.bodyHeight

        RiSlot {
            readonly property var layout: root.layout

            objectName: "web-stage-wheel"
            x: root.layout.leftPad
            y: Math.max(0, (body.height - legend.height - 16 - root.radar) / 2)
            width: root.radar
            height: root.radar
            component: root.wheel
        }
        RiWebLegend {
            id: legend

            objectName: "web-stage-legend"
            width: root.radar
            height: implicitHeight
            x: root.layout.leftPad + (root.radar - width) / 2
            y: body.height - height
        }
        Item {
            id: sideBox

            objectName: "web-stage-side"
            x: root.layout.leftPad + root.radar + root.layout.columnGap
            y: 0
            width: root.layout.sideWidth
            height: Math.max(isNaN(root.sideMinHeight) ? 0 : Math.max(root.sideMinHeight, root.radar),
                    sideSlot.implicitHeight)

            RiSlot {
                id: sideSlot

                readonly property var layout: root.layout

                width: parent.width
                height: parent.height
                component: root.side
            }
            RiSlot {
                id: overlaySlot

                readonly property var layout: root.layout

                objectName: "web-stage-overlay"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                height: overlaySlot.implicitHeight
                z: 1
                component: root.overlay
            }
        }
    }
    RiWebBrackets {
        anchors.fill: parent
        inset: 12
    }
}
