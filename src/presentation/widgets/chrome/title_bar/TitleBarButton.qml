pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// One button of the title bar: a code-drawn glyph centred on a full-height
// target, a hover fill, an optional 1-pixel lift of the icon, a focus
// border for the keyboard, and a tooltip. Without an action (`enabled`
// false) it is dimmed, never hovered and takes no focus.
T.AbstractButton {
    id: control

    property int glyph: TitleBarGlyph.Minimize
    property string tooltip
    property real iconSize: 16
    property color iconColor: "#FF7088A8"
    property color hoverIconColor: "#FFC5DCFF"
    property color hoverBackground: "transparent"
    property bool liftOnHover: false
    // When not transparent, a status dot of this colour on the icon's
    // top-right corner.
    property color dotColor: "transparent"
    // Physical pixels per logical pixel, so the target and the icon sit on
    // whole screen pixels.
    property real ratio: 1

    // The window's leave ends a hover that no move inside the window will.
    readonly property bool pointerOver: control.hovered && control.WindowPointer.inside
    readonly property color currentIconColor: !control.enabled ? "#667088A8"
        : control.pointerOver ? control.hoverIconColor : control.iconColor
    readonly property real iconSide: TitleBarMetrics.wholePixels(control.iconSize, control.ratio)

    implicitHeight: TitleBarMetrics.heightFor(control.ratio)
    focusPolicy: control.enabled ? Qt.TabFocus : Qt.NoFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: control.tooltip

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    background: Rectangle {
        objectName: "titleBarButton.target"
        color: control.pointerOver ? control.hoverBackground : "transparent"
        border.width: control.visualFocus && control.enabled ? 2 : 0
        border.color: "#FF3D8BFF"
    }

    // The icon's lift while hovered ("titleBarButton.lift").
    property real liftOffset: control.liftOnHover && control.pointerOver && !MotionEnvironment.reduced ? 1 : 0

    Behavior on liftOffset {
        enabled: MotionEnvironment.animate
        NumberAnimation {
            duration: 120
            easing.type: Easing.BezierSpline
            easing.bezierCurve: MotionCurves.enter
        }
    }

    contentItem: Item {
        TitleBarGlyphIcon {
            objectName: control.objectName + ".icon"
            x: TitleBarMetrics.onPixel((control.width - control.iconSide) / 2, control.ratio)
            y: TitleBarMetrics.onPixel((control.height - control.iconSide) / 2, control.ratio) - control.liftOffset
            width: control.iconSide
            height: control.iconSide
            glyph: control.glyph
            color: control.currentIconColor
            ratio: control.ratio

            TitleBarStatusDot {
                objectName: control.objectName + ".dot"
                visible: control.dotColor.a > 0
                color: control.dotColor
                x: parent.width + 2 - width
                y: -2
            }
        }
    }

    // Below the bar, so it never covers the next buttons of the bar.
    ThemeToolTip {
        objectName: control.objectName + ".tooltip"
        visible: control.pointerOver && control.tooltip !== ""
        delay: 600
        text: control.tooltip
        side: PopupPlacement.Below
    }
}
