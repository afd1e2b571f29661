pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The coach health chip (unavailable coach only: the title bar covers a
// restart), the full update's chip, the settings gear and the profile dropdown ("My profile",
// "Log out").
Row {
    id: root

    property AppBarController controller: null
    readonly property ProfileMenuButton profileMenu: profileMenu

    function _showLogoutDialog() {
        const dialog = logoutDialog.createObject(root, { controller: root.controller });
        dialog.closed.connect(() => dialog.destroy());
        dialog.open();
    }

    spacing: 0

    CoachHealthIndicator {
        anchors.verticalCenter: parent.verticalCenter
        model: root.controller ? root.controller.coachHealth : null
    }
    Item {
        width: 12
        height: 1
    }
    // A full update on its way, waiting, installing or failed.
    BinaryUpdateIndicator {
        id: updateIndicator

        anchors.verticalCenter: parent.verticalCenter
    }
    Item {
        width: updateIndicator.shown ? 12 : 0
        height: 1
    }
    SettingsGearButton {
        anchors.verticalCenter: parent.verticalCenter
        action: function () { root.controller.openSettings(); }
    }
    Item {
        width: 16
        height: 1
    }
    ProfileMenuButton {
        id: profileMenu

        objectName: "appBar.profileMenu"
        anchors.verticalCenter: parent.verticalCenter
        playerName: root.controller ? root.controller.playerName : ""
        rankName: root.controller ? root.controller.rankName : ""
        entries: [
            { id: "profile", label: qsTr("My profile"), destructive: false },
            { id: "logout", label: qsTr("Log out"), destructive: true }
        ]
        avatarUrl: root.controller ? root.controller.photoUrl : ""
        onSelected: id => {
            if (id === "profile")
                root.controller.openProfile();
            else if (id === "logout")
                root._showLogoutDialog();
        }

        Row {
            spacing: 8

            AppBarAvatar {
                anchors.verticalCenter: parent.verticalCenter
                controller: root.controller
            }
            StyledText {
                objectName: "appBar.playerName"
                anchors.verticalCenter: parent.verticalCenter
                textStyle: AppTextStyles.buttonSmall
                inheritedColor: "#FFC5DCFF"
                text: root.controller ? root.controller.playerName : ""
            }
            TintedSvg {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/Chevron.svg"
                color: "#FF8FA6C4"
            }
        }
    }

    Component {
        id: logoutDialog

        LogoutDialog {}
    }

    component AppBarAvatar: ProfileAvatar {
        property AppBarController controller: null

        photoUrl: controller ? controller.photoUrl : ""
        size: 32
        borderWidth: 2
        borderColor: AppColors.outline
        iconSize: 24
    }
}
