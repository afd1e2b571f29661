// Not bound: the page components below are instantiated by the layout's
// loaders, outside this file's context; what they need comes in through the
// layout's page controller.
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
    property AppBarController appBar: null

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
        pageController: shell.appBar

        // The tab pages, each made on its first visit.
        tabPage: Item {
            id: tab

            property string location
            readonly property Loader screen: goalsPage.active ? goalsPage
                : performancePage.active ? performancePage : historyPage.active ? historyPage : null

            implicitHeight: tab.screen ? tab.screen.implicitHeight : tabPlaceholder.implicitHeight

            PlaceholderPage {
                id: tabPlaceholder

                // Unnamed while a screen stands in its place: the screen's
                // own placeholder is the one shown.
                objectName: tab.screen === null ? "shellPlaceholder" : ""
                anchors.fill: parent
                visible: tab.screen === null
                location: tab.location
            }
            Loader {
                id: performancePage

                objectName: "shellPerformancePage"
                anchors.fill: parent
                active: tab.location === "/performance-profile"
                onLoaded: performancePage.item.location = Qt.binding(() => tab.location)
                source: "../performance/PerformanceScreen.qml"
            }
            Loader {
                id: historyPage

                objectName: "shellGameAnalysisPage"
                anchors.fill: parent
                active: tab.location === "/game-analysis"
                onLoaded: historyPage.item.location = Qt.binding(() => tab.location)
                source: "../game_analysis/GameAnalysisScreen.qml"
            }
            Loader {
                id: goalsPage

                objectName: "shellGoalsPage"
                anchors.fill: parent
                active: tab.location === "/goals"
                source: "../goals/GoalsScreen.qml"
            }
        }
        // The shell's own pages: the profile page (made for each visit), the
        // no-data profile page, the post-game analysis page, the session-end
        // page, the settings page, the callouts editor or, for a page not
        // built yet, its placeholder.
        innerPage: Item {
            id: inner

            property string location
            property AppBarController controller: null

            implicitHeight: profilePage.active ? profilePage.implicitHeight
                : noDataPage.active ? noDataPage.implicitHeight
                : analysisPage.active ? analysisPage.implicitHeight
                : sessionPage.active ? sessionPage.implicitHeight
                : settingsPage.active ? settingsPage.implicitHeight
                : calloutsPage.active ? calloutsPage.implicitHeight : placeholder.implicitHeight

            PlaceholderPage {
                id: placeholder

                objectName: "shellPlaceholder"
                anchors.fill: parent
                visible: !profilePage.active && !noDataPage.active && !analysisPage.active && !sessionPage.active
                         && !settingsPage.active && !calloutsPage.active
                location: inner.location
            }
            Loader {
                id: noDataPage

                objectName: "shellNoDataPage"
                anchors.fill: parent
                active: inner.location === "/performance-profile-no-data"
                onLoaded: {
                    noDataPage.item.isNoData = Qt.binding(() => noDataPage.item.isNoDataFrom(shell.router.arguments));
                    noDataPage.item.appBar = Qt.binding(() => inner.controller);
                }
                source: "../performance/PerformanceProfileEmptyScreen.qml"
            }
            Loader {
                id: analysisPage

                objectName: "shellAnalysisPage"
                anchors.fill: parent
                active: inner.location.startsWith("/postgame-game-analysis/")
                onLoaded: analysisPage.item.location = Qt.binding(() => inner.location)
                source: "../pga_detail/PgaDetailScreen.qml"
            }
            Loader {
                id: sessionPage

                objectName: "shellSessionPage"
                anchors.fill: parent
                active: inner.location === "/session"
                source: "../session/SessionAnalysis.qml"
            }
            Loader {
                id: settingsPage

                objectName: "shellSettingsPage"
                anchors.fill: parent
                active: inner.location === "/settings"
                source: "../settings/SettingsScreen.qml"
            }
            Loader {
                id: calloutsPage

                objectName: "shellCalloutsPage"
                anchors.fill: parent
                active: inner.location === "/settings/coach-callouts"
                source: "../coach_callouts/screen/CoachCalloutsScreen.qml"
            }
            Loader {
                id: profilePage

                readonly property bool wanted: inner.location === "/profile" && inner.controller !== null

                objectName: "shellProfilePage"
                anchors.fill: parent
                active: profilePage.wanted
                onWantedChanged: if (profilePage.wanted) profilePage.setSource("../profile/ProfileScreen.qml", { controller: inner.controller })
                Component.onCompleted: profilePage.wantedChanged()
            }
        }
        appBar: CustomAppBar {}
        // After the restart-loop guard fell back to the last good version.
        banner: LoopGuardBanner {}
    }
}
