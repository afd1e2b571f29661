// Not bound: the page components below are instantiated by the layout's
// loaders, outside this file's context.
import QtQuick
import Quorvalis.Ui

// The router's main shell route: the main layout around the shell's pages.
// The three tab pages live side by side and keep their state while another
// tab or a shell page shows; the shell's own pages share one view.
Item {
    id: shell

    required property Router router
    property MainLayoutController layout: null
    property NavigationHistory history: null

    readonly property var tabs: [
        { location: "/performance-profile", label: qsTr("Performance Profile") },
        { location: "/game-analysis", label: qsTr("Game Analysis") },
        { location: "/goals", label: qsTr("Goal Setting") }
    ]

    MainLayoutScreen {
        objectName: "mainLayout"
        anchors.fill: parent
        router: shell.router
        layout: shell.layout
        history: shell.history
        tabLabels: shell.tabs.map(tab => tab.label)
        tabLocations: shell.tabs.map(tab => tab.location)

        tabPage: PlaceholderPage {
            objectName: "shellPlaceholder"
        }
        innerPage: PlaceholderPage {
            objectName: "shellPlaceholder"
        }
    }
}
