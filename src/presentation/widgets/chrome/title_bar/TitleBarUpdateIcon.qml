pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The download arrow with its status dot, shown only while an application
// update is ready; a click opens the update card under it (or closes the
// open one). A press anywhere outside the card closes it, and the update
// stopping being ready takes it away at once.
TitleBarStatusEntrance {
    id: icon

    required property TitleBarStatus status
    property real ratio: 1
    readonly property Item windowOverlay: T.Overlay.overlay
    // The open card; a new one for every opening, so a finished close does
    // not carry over.
    property UpdatePopover card: null

    shown: (icon.status !== null && icon.status.updateReady) || UpdateViews.updateIconShown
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
            if (overlay.opened && icon.card)
                icon.card.close();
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
            modal: false
            dim: false
            focus: true
            z: 1
            padding: 0
            // The card closes itself (with its fade); presses outside and
            // Escape ask it to.
            closePolicy: T.Popup.NoAutoClose
            onAboutToShow: {
                overlay.zoom = updateButton.mapToItem(null, 1, 0).x - updateButton.mapToItem(null, 0, 0).x;
                if (!icon.card)
                    icon.card = cardComponent.createObject(overlay.contentItem) as UpdatePopover;
            }
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            background: null
            onClosed: {
                if (icon.card)
                    icon.card.destroy();
                icon.card = null;
            }
            contentItem: Item {
                objectName: "titleBar.update.cardBody"
                implicitWidth: icon.card ? icon.card.implicitWidth : 0
                implicitHeight: icon.card ? icon.card.implicitHeight : 0

                Keys.onEscapePressed: if (icon.card) icon.card.close()
            }
        }
    }

    // A press anywhere outside the open card asks it to close; the card
    // sits above this in the window's overlay.
    MouseArea {
        objectName: "titleBar.update.outside"
        parent: icon.windowOverlay
        anchors.fill: parent
        visible: overlay.opened
        onPressed: if (icon.card) icon.card.close()
    }

    Component {
        id: cardComponent

        UpdatePopover {
            onClosed: overlay.close()
        }
    }
}
