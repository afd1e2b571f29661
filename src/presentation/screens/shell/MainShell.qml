pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui
import QtQuick.Layouts

// Stands in for the main layout until the shell is built: the main tab bar,
// whose pages live side by side in a stack and keep their state while
// another tab or a shell page shows, and the shell's own pages above them.
Item {
    id: shell

    required property Router router
    property AppBarController appBar: null

    readonly property var tabs: [
        { location: "/performance-profile", label: qsTr("Performance Profile") },
        { location: "/game-analysis", label: qsTr("Game Analysis") },
        { location: "/goals", label: qsTr("Goal Setting") }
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

    CustomAppBar {
        id: appBar

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        controller: shell.appBar
    }

    TabBarContainer {
        id: tabBar

        objectName: "mainTabBar"
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        labels: shell.tabs.map(tab => tab.label)
        selectedIndex: shell.router.branchIndex
        onTapped: index => shell.router.go(shell.tabs[index].location)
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
        visible: shell.router.branchIndex < 0 && !profile.active
        location: shell.router.location
    }

    // The profile page, made for each visit.
    Loader {
        id: profile

        readonly property bool wanted: shell.router.pattern === "/profile" && shell.appBar !== null

        anchors.fill: branches
        active: profile.wanted
        onWantedChanged: if (profile.wanted) profile.setSource("../profile/ProfileScreen.qml", { controller: shell.appBar })
        Component.onCompleted: profile.wantedChanged()
    }
}
