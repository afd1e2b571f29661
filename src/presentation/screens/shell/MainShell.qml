pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui
import QtQuick.Layouts

// Stands in for the main layout until the shell is built: the three tabs,
// whose pages live side by side in a stack and keep their state while
// another tab or a shell page shows, and the shell's own pages above them.
Item {
    id: shell

    required property Router router

    readonly property var tabs: [
        { location: "/performance-profile", label: qsTr("Profile") },
        { location: "/game-analysis", label: qsTr("Game analysis") },
        { location: "/goals", label: qsTr("Goals") }
    ]
    // The last branch shown stays selected under a shell page.
    property int branch: 0

    Connections {
        target: shell.router
        function onLocationChanged() {
            if (shell.router.branchIndex >= 0)
                shell.branch = shell.router.branchIndex;
        }
    }
    Component.onCompleted: if (router.branchIndex >= 0) branch = router.branchIndex

    Row {
        id: tabBar
        objectName: "mainTabBar"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        height: 48
        spacing: 8

        Repeater {
            model: shell.tabs
            delegate: Rectangle {
                id: tab
                required property var modelData
                required property int index
                objectName: "mainTab" + index
                width: 180
                height: tabBar.height
                color: shell.router.branchIndex === index ? "#141B27" : "transparent"
                Text {
                    anchors.centerIn: parent
                    text: tab.modelData.label
                    color: shell.router.branchIndex === tab.index ? "#C5DCFF" : "#8A93A6"
                    font.pixelSize: 16
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: shell.router.go(tab.modelData.location)
                }
            }
        }
    }

    StackLayout {
        id: branches
        objectName: "branchStack"
        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        currentIndex: shell.branch
        visible: shell.router.branchIndex >= 0

        Repeater {
            model: shell.tabs
            delegate: PlaceholderPage {
                required property var modelData
                required property int index
                objectName: "branch" + index
                location: modelData.location
            }
        }
    }

    PlaceholderPage {
        objectName: "shellPage"
        anchors.fill: branches
        visible: shell.router.branchIndex < 0
        location: shell.router.location
    }
}
