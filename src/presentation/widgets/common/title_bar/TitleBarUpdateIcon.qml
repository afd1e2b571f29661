pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The download arrow with its status dot, shown only while an application
// update is ready; a click opens (or closes) the update card under it. A
// tap anywhere outside the card closes it, and so does the update stopping
// being ready.
TitleBarStatusEntrance {
    id: icon

    required property TitleBarStatus status
    property real ratio: 1

    shown: icon.status !== null && icon.status.updateReady
    height: parent ? parent.height : 0
    onShownChanged: if (!icon.shown) overlay.close()

    TitleBarButton {
        id: updateButton

        objectName: "titleBar.update"
        width: TitleBarMetrics.wholePixels(40, icon.ratio)
        height: icon.height
        ratio: icon.ratio
        glyph: TitleBarGlyph.Update
        tooltip: icon.status ? icon.status.updateTooltip : ""
        iconSize: 16
        iconColor: "#FF3D8BFF"
        hoverIconColor: "#FF3D8BFF"
        dotColor: "#FF3D8BFF"
        liftOnHover: true
        onClicked: {
            if (overlay.opened)
                overlay.close();
            else
                overlay.open();
        }

        T.Popup {
            id: overlay

            objectName: "titleBar.update.card"
            // The zoom between the button and the window's overlay, where
            // the card is drawn at its own size.
            property real zoom: 1

            // Top-right corner 4 pixels below the button's bottom-right.
            x: updateButton.width - width / overlay.zoom
            y: updateButton.height + 4
            modal: true
            dim: false
            padding: 0
            closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
            onAboutToShow: overlay.zoom = updateButton.mapToItem(null, 1, 0).x - updateButton.mapToItem(null, 0, 0).x
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            background: null
            T.Overlay.modal: Item {}
            // The update card: what is ready and how it applies.
            contentItem: Rectangle {
                objectName: "titleBar.update.cardBody"
                implicitWidth: 280
                implicitHeight: childrenRect.height + 32
                color: "#FF0A111B"
                border.color: "#29FFFFFF"
                border.width: 1
                radius: 2

                Text {
                    x: 16
                    y: 16
                    width: parent.width - 32
                    wrapMode: Text.Wrap
                    text: icon.status ? icon.status.updateTooltip : ""
                    color: "#FFC5DCFF"
                    font.family: AppTheme.bodyText.font.family
                    font.pixelSize: 13
                }
            }
            enter: Transition {
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: MotionEnvironment.animate ? 200 : 0
                }
            }
            exit: Transition {
                NumberAnimation {
                    property: "opacity"
                    to: 0
                    duration: MotionEnvironment.animate ? 200 : 0
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: MotionCurves.exit
                }
            }
        }
    }
}
