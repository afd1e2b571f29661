pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The application's one window. It opens hidden; start-up sizes and shows
// it, then hands it the router and the app-wide objects and turns its
// content on. A close click never closes it: start-up connects
// windowCloseRequested to the root view's quit path.
T.ApplicationWindow {
    id: rootWindow

    property Router router: null
    property UiScaleController uiScale: null
    property NavigationHistory history: null
    property ResponsiveUtil responsive: null
    property bool contentActive: false
    // True when the accessibility tree is to be kept out.
    property bool excludeSemantics: true

    signal windowCloseRequested

    width: 1440
    height: 900
    minimumWidth: 1280
    minimumHeight: 800
    color: "#02050A"
    // Every control and popup in the window inherits the design body face.
    font: AppTheme.bodyText.font
    title: qsTr("Quorvalis")
    flags: Qt.Window | Qt.FramelessWindowHint
    visible: false

    onClosing: close => {
        close.accepted = false;
        rootWindow.windowCloseRequested();
    }
    onContentActiveChanged: content.loadOnce()
    // The design's body face is the application font from the first frame,
    // so text that no style reaches (placeholders) is not the system font.
    Component.onCompleted: AppTheme.applyApplicationFont()

    Loader {
        id: content
        objectName: "rootContent"
        anchors.fill: parent

        function loadOnce() {
            if (item || !rootWindow.contentActive || !rootWindow.router || !rootWindow.uiScale)
                return;
            setSource("RootContent.qml", {
                window: rootWindow,
                router: rootWindow.router,
                uiScale: rootWindow.uiScale,
                history: rootWindow.history,
                responsive: rootWindow.responsive,
                excludeSemantics: rootWindow.excludeSemantics
            });
        }
    }
}
