pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The no-data page's identity row: the player's photo, name, game badge and
// medal, and the date of the last match, with "Start Coached Session" at
// the row's bottom right. Without a profile: "Unknown", the person icon and
// the badge alone.
Item {
    id: root

    required property NoMatchDataController controller

    implicitHeight: Math.max(photo.height, identity.implicitHeight)

    CustomProfileImage {
        id: photo

        objectName: "profileInfo.photo"
        width: 134
        height: 134
        imageUrl: root.controller.photoUrl
    }
    Column {
        id: identity

        x: photo.width + 24 * AppScale.widthFactor
        width: Math.max(0, root.width - identity.x - action.width - 24 * AppScale.widthFactor)
        spacing: 8 * AppScale.heightFactor

        StyledText {
            objectName: "profileInfo.name"
            width: parent.width
            text: root.controller.playerName
            textStyle: AppTextStyles.profilePlayerName
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Row {
            spacing: 12 * AppScale.widthFactor

            // The game's badge: an outline only, no fill.
            Rectangle {
                objectName: "profileInfo.badge"
                anchors.verticalCenter: parent.verticalCenter
                width: badgeLabel.implicitWidth + 2 * 8 * AppScale.widthFactor
                height: badgeLabel.implicitHeight + 2 * 8 * AppScale.heightFactor
                radius: 2
                color: "transparent"
                border.color: "#145FD1"
                border.width: AppTheme.badgeBorderWidth

                StyledText {
                    id: badgeLabel

                    anchors.centerIn: parent
                    text: "DOTA 2"
                    textStyle: AppTextStyles.profileRankBadge
                    forcedColor: "#E2E8F0"
                }
            }
            Image {
                objectName: "profileInfo.medal"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.controller.rankIconUrl.length > 0 && status !== Image.Error
                height: 55
                width: implicitHeight > 0 ? implicitWidth * 55 / implicitHeight : 55
                fillMode: Image.PreserveAspectCrop
                source: root.controller.rankIconUrl
                smooth: true
            }
        }
        StyledText {
            objectName: "profileInfo.lastPlayed"
            width: parent.width
            visible: root.controller.lastPlayed.length > 0
            text: root.controller.lastPlayed
            textStyle: AppTextStyles.profileLastPlayed
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
    Item {
        id: action

        anchors.right: parent.right
        width: startButton.width
        height: 134

        CustomButton {
            id: startButton

            objectName: "profileInfo.startCoachedSession"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            text: qsTr("Start Coached Session")
            action: () => root.controller.startCoachedSession()
        }
    }
}
