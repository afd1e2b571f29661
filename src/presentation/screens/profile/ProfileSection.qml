pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The player's photo, name, rank and Steam id, and the "Edit profile"
// button that is shown but never acts.
SettingsGroup {
    id: section

    required property AppBarController controller

    horizontalPadding: 24
    verticalPadding: 8

    Item {
        implicitHeight: content.height + 32

        Row {
            id: content

            y: 16
            width: parent.width
            spacing: 16

            ProfileAvatar {
                objectName: "profile-avatar"
                anchors.verticalCenter: parent.verticalCenter
                photoUrl: section.controller.photoUrl
                size: 64
            }
            Column {
                id: identity

                anchors.verticalCenter: parent.verticalCenter
                width: content.width - 64 - edit.width - 2 * content.spacing

                StyledText {
                    objectName: "profile.name"
                    width: identity.width
                    textStyle: AppTextStyles.titleAt(AppScale.textFactor)
                    text: section.controller.playerName
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Item {
                    width: 1
                    height: 2
                    visible: rank.visible
                }
                StyledText {
                    id: rank

                    objectName: "profile.rank"
                    visible: section.controller.rankName !== ""
                    textStyle: AppTextStyles.small
                    text: section.controller.rankName
                }
                Item {
                    width: 1
                    height: 4
                    visible: steamRow.visible
                }
                Flow {
                    id: steamRow

                    objectName: "profile.steamRow"
                    width: identity.width
                    visible: section.controller.steamId !== ""
                    spacing: 8

                    StyledText {
                        textStyle: AppTextStyles.small
                        text: qsTr("Steam ID")
                    }
                    StyledText {
                        objectName: "profile-steam-id"
                        textStyle: AppTextStyles.code
                        forcedColor: AppColors.textBody
                        text: section.controller.steamId
                    }
                    SettingsTag {
                        label: qsTr("Steam linked")
                        outlineColor: "#29FFFFFF"
                    }
                }
            }
            // Shown, never acting: input passes through and it takes no focus.
            CustomButton {
                id: edit

                objectName: "profile.editProfile"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Edit profile")
                isOutlined: true
                variant: ButtonStyles.Outlined
                size: ButtonStyles.Medium
                enabled: false
            }
        }
    }
}
