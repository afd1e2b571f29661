pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Draws the router's current match: a top-level page on its own, or the
// main shell, whose tab branches stay alive while other pages show.
Item {
    id: outlet

    required property Router router
    property MainLayoutController mainLayout: null
    property NavigationHistory history: null
    property AppBarController appBar: null
    // The report of the diagnostics route.
    property DiagnosticsReport diagnostics: null
    readonly property bool showsDiagnostics: outlet.router.path === "/diagnostics" && outlet.diagnostics !== null
    readonly property bool showsLesson: outlet.router.pattern === "/lesson/:matchId"
    readonly property bool showsPerfMonitor: outlet.router.path === "/performance-monitor"
    // The window content's interface zoom, which the lesson page undoes.
    property real zoom: 1

    // The main shell is built at its first visit and kept from then on, so
    // its tab branches stay alive while other pages show; a start on the
    // sign-in screen does not build it.
    Loader {
        id: shellLoader

        readonly property bool wanted: outlet.router.inShell && outlet.router.error === ""

        objectName: "mainShellLoader"
        anchors.fill: parent
        visible: shellLoader.wanted
        onWantedChanged: {
            if (shellLoader.wanted && shellLoader.status === Loader.Null)
                shellLoader.setSource("MainShell.qml", {
                    objectName: "mainShell",
                    router: outlet.router,
                    layout: outlet.mainLayout,
                    history: outlet.history,
                    appBar: outlet.appBar
                });
        }
        // And follow later changes, as a binding at creation would.
        onLoaded: {
            const shell = shellLoader.item as MainShell;
            shell.layout = Qt.binding(() => outlet.mainLayout);
            shell.history = Qt.binding(() => outlet.history);
            shell.appBar = Qt.binding(() => outlet.appBar);
        }
        Component.onCompleted: shellLoader.wantedChanged()
    }

    // Top-level screens load by file, so each gets a fresh state per visit.
    Loader {
        id: topLevel

        objectName: "topLevelPage"
        anchors.fill: parent
        visible: !outlet.router.inShell && outlet.router.error === "" && !outlet.showsDiagnostics
                 && !outlet.showsLesson && !outlet.showsPerfMonitor
        active: visible
        source: outlet.router.pattern === "/login" ? "../auth/LoginScreen.qml"
                : outlet.router.pattern === "/manual-auth" ? "../auth/ManualAuthScreen.qml"
                : outlet.router.pattern === "/end-user-license-agreement"
                  ? "../end_user_license_agreement/EndUserLicenseAgreementScreen.qml"
                : outlet.router.pattern === "/gsi-setup" ? "../gsi_setup/GsiSetupScreen.qml"
                : "PlaceholderPage.qml"
        onLoaded: {
            if (topLevel.item.hasOwnProperty("location"))
                topLevel.item.location = Qt.binding(() => outlet.router.location);
        }
    }

    // Built anew each time the route opens, so the report is collected then.
    Loader {
        id: diagnosticsLoader

        objectName: "diagnosticsScreen"
        anchors.fill: parent
        active: outlet.showsDiagnostics && outlet.router.error === ""
        onActiveChanged: {
            if (diagnosticsLoader.active)
                diagnosticsLoader.setSource("../diagnostics/DiagnosticsScreen.qml",
                                            { report: outlet.diagnostics, history: outlet.history });
        }
    }

    // Built anew each time the route opens: the monitor screen keeps no
    // state between visits.
    Loader {
        id: perfMonitorLoader

        objectName: "performanceMonitorLoader"
        anchors.fill: parent
        active: outlet.showsPerfMonitor && outlet.router.error === ""
        onActiveChanged: {
            if (perfMonitorLoader.active)
                perfMonitorLoader.setSource("../performance_monitor/PerformanceMonitorScreen.qml",
                                            { history: outlet.history });
        }
    }

    // A new lesson location is a new viewer.
    Loader {
        id: lessonLoader

        objectName: "lessonViewer"
        anchors.fill: parent
        active: outlet.showsLesson && outlet.router.error === ""
        property string shownLocation: ""

        function reload() {
            const location = lessonLoader.active ? outlet.router.location : "";
            if (location === lessonLoader.shownLocation)
                return;
            lessonLoader.shownLocation = location;
            if (location === "") {
                lessonLoader.source = "";
                return;
            }
            const args = Object.assign({}, outlet.router.arguments);
            lessonLoader.setSource("../lesson_viewer/LessonViewerScreen.qml", {
                matchId: String(args.matchId ?? ""),
                viewerUrl: String(args.viewerUrl ?? "")
            });
            lessonLoader.item.zoom = Qt.binding(() => outlet.zoom);
        }

        onActiveChanged: lessonLoader.reload()
        Connections {
            target: outlet.router

            function onLocationChanged() {
                lessonLoader.reload();
            }
        }
    }

    Text {
        objectName: "routerError"
        anchors.centerIn: parent
        visible: outlet.router.error !== ""
        text: outlet.router.error
        color: "#FF6B6B"
        font.pixelSize: 16
    }
}
