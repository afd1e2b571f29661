pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// What the window shows once start-up has handed it the router: the scaled
// layout with the title bar and the router's outlet, and the hosts of
// dialogs and snack-bar notices.
AppScaleShell {
    id: content

    required property Router router
    required property NavigationHistory history
    required property bool excludeSemantics

    Accessible.ignored: content.excludeSemantics

    PlaceholderTitleBar {
        id: titleBar
        objectName: "titleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        window: content.window
        history: content.history
        router: content.router
    }

    RouterOutlet {
        objectName: "routerOutlet"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        router: content.router
    }

    // The app-wide hosts: dialogs opened through DialogService, and the
    // snack-bar queue's notices, above every page.
    DialogHost {
        anchors.fill: parent
    }

    SnackBarHost {
        anchors.fill: parent
    }
}
