pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The amber band after the restart-loop guard fell back to the last known
// good version. Whether it shows is decided once, when it is built; its
// close button hides it for the life of the view and forgets the loop.
Item {
    id: banner

    property LoopGuardModel guard: UpdateViews.loopGuard
    property bool _dismissed: false
    readonly property bool _pending: banner.guard !== null && banner.guard.hasPendingLoopWarning()
    readonly property bool shown: !banner._dismissed && banner._pending

    objectName: "loopGuardBanner"
    visible: banner.shown
    implicitHeight: banner.shown ? 40 : 0
    height: implicitHeight

    Rectangle {
        objectName: "loopGuardBanner.band"
        anchors.fill: parent
        color: Qt.rgba(UpdateViewTokens.amber.r, UpdateViewTokens.amber.g, UpdateViewTokens.amber.b, 0.14)
        border.width: 1
        border.color: Qt.rgba(UpdateViewTokens.amber.r, UpdateViewTokens.amber.g, UpdateViewTokens.amber.b, 0.7)

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: banner.guard.openSettings()
        }

        Row {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            UpdateIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "warning"
                width: 16
                height: 16
                color: UpdateViewTokens.amber
            }
            StyledText {
                objectName: "loopGuardBanner.text"
                anchors.verticalCenter: parent.verticalCenter
                textStyle: DsType.small
                forcedColor: UpdateViewTokens.amber
                text: qsTr("Recent updates were unstable — running last known good version. Tap to see details.")
            }
        }

        T.Button {
            id: dismiss

            objectName: "loopGuardBanner.dismiss"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            padding: 6
            implicitWidth: 14 + 2 * dismiss.padding
            implicitHeight: 14 + 2 * dismiss.padding
            Accessible.name: qsTr("Dismiss")
            onClicked: {
                banner._dismissed = true;
                banner.guard.clearLoopWarning();
            }

            background: Rectangle {
                color: dismiss.hovered ? Qt.rgba(UpdateViewTokens.amber.r, UpdateViewTokens.amber.g, UpdateViewTokens.amber.b, 0.2)
                                       : "transparent"
                radius: 2
            }
            contentItem: UpdateIcon {
                name: "close"
                color: UpdateViewTokens.amber
            }

            ThemeToolTip {
                visible: dismiss.hovered
                text: qsTr("Dismiss")
            }
        }
    }
}
