pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The window's own title bar: Back and Forward through the navigation
// history, the drag area (a drag moves the window, a double click maximises
// or restores it), the product name in the middle, and the three window
// buttons. Every part sits on whole physical pixels, so the bar is an exact
// number of screen rows at every interface size.
Rectangle {
    id: bar

    property NavigationHistory history: null
    // The coach and update icons' state; none leaves their slots empty.
    property TitleBarStatus status: null
    // Physical pixels per logical pixel: the display's ratio times the zoom.
    property real ratio: 1
    readonly property WindowManagerControls controls: WindowManagerControls

    function _toggleMaximized() {
        bar.controls.toggleMaximized();
    }

    function _publish() {
        const buttons = [];
        for (const b of [back, forward, coachIcon, updateIcon, minimize, maximize, close])
            if (b.width > 0)
                buttons.push(b.mapToItem(null, 0, 0, b.width, b.height));
        bar.controls.publishCaption(dragRegion.mapToItem(null, 0, 0, dragRegion.width, dragRegion.height), buttons);
    }

    height: TitleBarMetrics.heightFor(bar.ratio)
    color: "#FF02050A"

    onWidthChanged: publishing.restart()
    onHeightChanged: publishing.restart()
    onRatioChanged: publishing.restart()
    Component.onCompleted: publishing.restart()

    // The caption is published once the layout has settled.
    Timer {
        id: publishing

        interval: 0
        onTriggered: bar._publish()
    }

    Row {
        id: left

        height: bar.height

        TitleBarButton {
            id: back

            objectName: "titleBar.back"
            width: TitleBarMetrics.wholePixels(40, bar.ratio)
            height: bar.height
            ratio: bar.ratio
            glyph: TitleBarGlyph.Back
            tooltip: qsTr("Back")
            iconSize: 18
            liftOnHover: true
            enabled: bar.history !== null && bar.history.canGoBack
            onClicked: bar.history.goBack()
        }
        TitleBarButton {
            id: forward

            objectName: "titleBar.forward"
            width: TitleBarMetrics.wholePixels(40, bar.ratio)
            height: bar.height
            ratio: bar.ratio
            glyph: TitleBarGlyph.Forward
            tooltip: qsTr("Forward")
            iconSize: 18
            liftOnHover: true
            enabled: bar.history !== null && bar.history.canGoForward
            onClicked: bar.history.goForward()
        }
    }

    MouseArea {
        id: dragRegion

        // Past the drag threshold the window manager takes the move over;
        // never on the press itself, which would swallow the double click.
        property point pressedAt
        property bool moving: false
        property bool followPointer: false

        objectName: "titleBar.dragRegion"
        anchors.left: left.right
        anchors.right: right.left
        height: bar.height
        acceptedButtons: Qt.LeftButton

        onPressed: mouse => {
            dragRegion.pressedAt = dragRegion.mapToGlobal(mouse.x, mouse.y);
            dragRegion.moving = false;
            dragRegion.followPointer = false;
        }
        onPositionChanged: mouse => {
            const at = dragRegion.mapToGlobal(mouse.x, mouse.y);
            if (!dragRegion.moving) {
                const distance = Math.max(Math.abs(at.x - dragRegion.pressedAt.x), Math.abs(at.y - dragRegion.pressedAt.y));
                if (distance < Qt.styleHints.startDragDistance)
                    return;
                dragRegion.moving = true;
                dragRegion.followPointer = !bar.controls.startDragging();
            }
            if (dragRegion.followPointer) {
                bar.controls.moveBy(at.x - dragRegion.pressedAt.x, at.y - dragRegion.pressedAt.y);
                dragRegion.pressedAt = at;
            }
        }
        onReleased: dragRegion.moving = false
        onDoubleClicked: bar._toggleMaximized()
        onWidthChanged: publishing.restart()
    }

    Row {
        id: right

        anchors.right: parent.right
        height: bar.height

        Row {
            objectName: "titleBar.statusIcons"
            height: bar.height

            TitleBarCoachIcon {
                id: coachIcon

                status: bar.status
                ratio: bar.ratio
                onWidthChanged: publishing.restart()
            }
            TitleBarUpdateIcon {
                id: updateIcon

                status: bar.status
                ratio: bar.ratio
                onWidthChanged: publishing.restart()
            }
        }
        TitleBarButton {
            id: minimize

            objectName: "titleBar.minimize"
            width: TitleBarMetrics.wholePixels(46, bar.ratio)
            height: bar.height
            ratio: bar.ratio
            glyph: TitleBarGlyph.Minimize
            tooltip: qsTr("Minimize")
            hoverBackground: "#FF0A111B"
            onClicked: bar.controls.minimize()
        }
        TitleBarButton {
            id: maximize

            objectName: "titleBar.maximize"
            width: TitleBarMetrics.wholePixels(46, bar.ratio)
            height: bar.height
            ratio: bar.ratio
            glyph: bar.controls.maximized ? TitleBarGlyph.Restore : TitleBarGlyph.Maximize
            tooltip: bar.controls.maximized ? qsTr("Restore Down") : qsTr("Maximize")
            hoverBackground: "#FF0A111B"
            onClicked: bar._toggleMaximized()
        }
        TitleBarButton {
            id: close

            objectName: "titleBar.close"
            width: TitleBarMetrics.wholePixels(46, bar.ratio)
            height: bar.height
            ratio: bar.ratio
            glyph: TitleBarGlyph.Close
            tooltip: qsTr("Close")
            hoverIconColor: "#FFFFFFFF"
            hoverBackground: "#FFFF4D4D"
            onClicked: bar.controls.close()
        }
    }

    // The product's name over the whole bar, letting the pointer through.
    Row {
        objectName: "titleBar.name"
        anchors.centerIn: parent
        spacing: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: "Quorvalis"

        TintedSvg {
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_appbar_logo.svg"
            color: "#FF8FA6C4"
            height: 12
            width: 12 * 88 / 100
        }
        TintedSvg {
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_name_logo.svg"
            color: "#FF8FA6C4"
            height: 9
            width: 9 * 90 / 10
        }
    }
}
