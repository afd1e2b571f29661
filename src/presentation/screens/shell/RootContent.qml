pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Quorvalis.Ui

// What the window shows once start-up has handed it the router: the scaled
// layout framed by the window chrome around the router's outlet (inside the
// full updater's host), and the hosts of dialogs and snack-bar notices.
AppScaleShell {
    id: content

    required property Router router
    required property NavigationHistory history
    property MainLayoutController mainLayout: null
    property DiagnosticsReport diagnostics: null
    property AppBarController appBar: null
    property TitleBarStatus titleBarStatus: null

    WindowChrome {
        id: chrome

        objectName: "windowChrome"
        anchors.fill: parent
        ratio: Screen.devicePixelRatio * content.zoom
        titleBar: TitleBar {
            objectName: "titleBar"
            history: content.history
            status: content.titleBarStatus
            ratio: chrome.ratio
        }

        // Tells the full updater when the coach is first ready and puts
        // up the forced-update dialog above every route.
        BinaryUpdateHost {
            anchors.fill: parent

            RouterOutlet {
                objectName: "routerOutlet"
                anchors.fill: parent
                router: content.router
                mainLayout: content.mainLayout
                history: content.history
                appBar: content.appBar
                diagnostics: content.diagnostics
                zoom: content.zoom
            }
        }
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
