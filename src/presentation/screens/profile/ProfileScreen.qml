pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "/profile": the player's Steam identity and the account section with
// "Log out". It follows the profile check: loading, then the page or
// "Profile unavailable". Every visit is logged.
Item {
    id: screen

    required property AppBarController controller
    readonly property real centredHeight: Math.max(0, screen.height - 210)

    objectName: "profileScreen"
    Component.onCompleted: screen.controller.profileScreenShown()

    function _showLogoutDialog() {
        const dialog = logoutDialog.createObject(screen, { controller: screen.controller, profileLook: true });
        dialog.closed.connect(() => dialog.destroy());
        dialog.open();
    }

    LoadingWidget {
        objectName: "profile.loading"
        anchors.centerIn: parent
        width: screen.width
        height: screen.centredHeight
        visible: screen.controller.profileLoading
        heading: qsTr("Loading your profile")
    }

    EmptyState {
        objectName: "profile.unavailable"
        anchors.centerIn: parent
        width: screen.width
        height: screen.centredHeight
        visible: !screen.controller.profileLoading && screen.controller.profileFailed
        title: qsTr("Profile unavailable")
        message: qsTr("Your profile did not load. Check your connection and open this page again.")
    }

    Flickable {
        objectName: "profile.page"
        anchors.fill: parent
        visible: !screen.controller.profileLoading && !screen.controller.profileFailed
        contentHeight: page.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: page

            width: parent.width

            Item {
                width: 1
                height: 47
            }
            SettingsHeader {
                objectName: "profile.header"
                width: page.width
                eyebrow: qsTr("PROFILE")
                title: qsTr("My profile")
                subtitle: qsTr("Your Steam identity and your account on this device.")
                revealKey: "profile.header"
            }
            Item {
                width: 1
                height: 24
            }
            RevealGroup {
                width: page.width
                seenKey: "profile.panels"
                startDelay: 120
                stagger: 60
                maxStaggered: 4
                rise: 12
                duration: 320
                spacing: 24

                ProfileSection {
                    width: page.width
                    controller: screen.controller
                }
                ProfileBody {
                    width: page.width
                    onLogOutRequested: screen._showLogoutDialog()
                }
            }
            Item {
                width: 1
                height: 32 * AppScale.heightFactor
            }
        }
    }

    Component {
        id: logoutDialog

        LogoutDialog {}
    }
}
