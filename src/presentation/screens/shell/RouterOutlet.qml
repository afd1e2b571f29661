pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Draws the router's current match: a top-level page on its own, or the
// main shell, whose tab branches stay alive while other pages show.
Item {
    id: outlet

    required property Router router
    property NavigationHistory history: null
    // The report of the diagnostics route.
    property DiagnosticsReport diagnostics: null
    readonly property bool showsDiagnostics: outlet.router.path === "/diagnostics" && outlet.diagnostics !== null

    MainShell {
        objectName: "mainShell"
        anchors.fill: parent
        visible: outlet.router.inShell && outlet.router.error === ""
        router: outlet.router
    }

    PlaceholderPage {
        objectName: "topLevelPage"
        anchors.fill: parent
        visible: !outlet.router.inShell && outlet.router.error === "" && !outlet.showsDiagnostics
        location: outlet.router.location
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

    Text {
        objectName: "routerError"
        anchors.centerIn: parent
        visible: outlet.router.error !== ""
        text: outlet.router.error
        color: "#FF6B6B"
        font.pixelSize: 16
    }
}
