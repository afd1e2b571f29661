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
    property MainLayoutController mainLayout: null
    property AppBarController appBar: null
    property TitleBarStatus titleBarStatus: null
    property DiagnosticsReport diagnostics: null
    property CoachPatchService coachPatch: null
    property bool contentActive: false
    // True when the accessibility tree is to be kept out (read when the
    // window is first described; start-up sets it at creation).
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
    Component.onCompleted: {
        AppTheme.applyApplicationFont();
        WindowManagerControls.attach(rootWindow);
    }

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
                mainLayout: rootWindow.mainLayout,
                appBar: rootWindow.appBar,
                titleBarStatus: rootWindow.titleBarStatus,
                diagnostics: rootWindow.diagnostics
            });
        }
    }

    // The edge and corner zones that resize the window through the window
    // manager; none while maximised. On Windows the frame's hit test does
    // this natively.
    component ResizeZone: MouseArea {
        required property int edges

        visible: Qt.platform.os !== "windows" && !WindowManagerControls.maximized
        acceptedButtons: Qt.LeftButton
        onPressed: mouse => {
            mouse.accepted = WindowManagerControls.startResizing(edges);
        }
    }

    readonly property int resizeZone: 6

    ResizeZone {
        objectName: "resize.left"
        edges: Qt.LeftEdge
        x: 0
        y: rootWindow.resizeZone
        width: rootWindow.resizeZone
        height: rootWindow.height - 2 * rootWindow.resizeZone
        cursorShape: Qt.SizeHorCursor
    }
    ResizeZone {
        objectName: "resize.right"
        edges: Qt.RightEdge
        x: rootWindow.width - rootWindow.resizeZone
        y: rootWindow.resizeZone
        width: rootWindow.resizeZone
        height: rootWindow.height - 2 * rootWindow.resizeZone
        cursorShape: Qt.SizeHorCursor
    }
    ResizeZone {
        objectName: "resize.top"
        edges: Qt.TopEdge
        x: rootWindow.resizeZone
        y: 0
        width: rootWindow.width - 2 * rootWindow.resizeZone
        height: rootWindow.resizeZone
        cursorShape: Qt.SizeVerCursor
    }
    ResizeZone {
        objectName: "resize.bottom"
        edges: Qt.BottomEdge
        x: rootWindow.resizeZone
        y: rootWindow.height - rootWindow.resizeZone
        width: rootWindow.width - 2 * rootWindow.resizeZone
        height: rootWindow.resizeZone
        cursorShape: Qt.SizeVerCursor
    }
    ResizeZone {
        objectName: "resize.topLeft"
        edges: Qt.TopEdge | Qt.LeftEdge
        width: rootWindow.resizeZone
        height: rootWindow.resizeZone
        cursorShape: Qt.SizeFDiagCursor
    }
    ResizeZone {
        objectName: "resize.topRight"
        edges: Qt.TopEdge | Qt.RightEdge
        x: rootWindow.width - rootWindow.resizeZone
        width: rootWindow.resizeZone
        height: rootWindow.resizeZone
        cursorShape: Qt.SizeBDiagCursor
    }
    ResizeZone {
        objectName: "resize.bottomLeft"
        edges: Qt.BottomEdge | Qt.LeftEdge
        y: rootWindow.height - rootWindow.resizeZone
        width: rootWindow.resizeZone
        height: rootWindow.resizeZone
        cursorShape: Qt.SizeBDiagCursor
    }
    ResizeZone {
        objectName: "resize.bottomRight"
        edges: Qt.BottomEdge | Qt.RightEdge
        x: rootWindow.width - rootWindow.resizeZone
        y: rootWindow.height - rootWindow.resizeZone
        width: rootWindow.resizeZone
        height: rootWindow.resizeZone
        cursorShape: Qt.SizeFDiagCursor
    }
}
