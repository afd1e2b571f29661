import QtQuick
import QtQuick.Window

// The application's one window. It opens hidden; start-up sizes and shows
// it, then hands it the root view's state (`app`) and the app-wide objects.
// A close click never closes it: the root view runs the quit sequence.
Window {
    id: rootWindow

    // Set by start-up before the content is made.
    property QtObject app: null
    property QtObject uiScale: null
    property QtObject history: null
    property QtObject responsive: null
    property bool contentActive: false
    // True when the accessibility tree is to be kept out.
    property bool excludeSemantics: true

    width: 1440
    height: 900
    minimumWidth: 1280
    minimumHeight: 800
    color: "#02050A"
    title: qsTr("Quorvalis")
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false

    onClosing: close => {
        close.accepted = false;
        if (rootWindow.app)
            rootWindow.app.onWindowClose();
    }

    Loader {
        id: content
        objectName: "rootContent"
        anchors.fill: parent
        active: rootWindow.contentActive && rootWindow.app !== null
        sourceComponent: AppScaleShell {
            window: rootWindow
            uiScale: rootWindow.uiScale
            responsive: rootWindow.responsive
            Accessible.ignored: rootWindow.excludeSemantics

            PlaceholderTitleBar {
                id: titleBar
                objectName: "titleBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                window: rootWindow
                history: rootWindow.history
                router: rootWindow.app.router
            }

            RouterOutlet {
                objectName: "routerOutlet"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: titleBar.bottom
                anchors.bottom: parent.bottom
                router: rootWindow.app.router
            }
        }
    }
}
