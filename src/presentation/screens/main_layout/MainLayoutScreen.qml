pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// The page of the signed-in application. Until the coach is ready and the
// public-profile check has finished it shows the loading screen with the
// coach's set-up progress, after a failed check the error screen; then the
// shell: header (app bar, divider, restart-loop banner, tab bar or a gap),
// the scrolling page with the back control and the scroll-for-more hint,
// and the tour layer above everything. The three tab pages stay alive in a
// stack; inner pages share one view whose offset follows the screen name.
Item {
    id: root

    required property Router router
    required property MainLayoutController layout
    property NavigationHistory history: null
    property list<string> tabLabels
    property list<string> tabLocations
    // The tour anchors of the three tabs.
    property var tabKeys: ({})
    // Filled by their own views; empty slots until then.
    property Component appBar: null
    // Handed to the app bar and the inner page as their `controller`.
    property QtObject pageController: null
    property Component banner: null
    // Make a page; each is handed its location through its `location`
    // property: the tab pages their tab's, the inner page the router's.
    required property Component tabPage
    required property Component innerPage

    readonly property string screen: root.layout ? root.layout.screen : "loading"
    // The last tab shown stays selected in the stack under an inner page.
    property int lastBranch: 0
    readonly property bool inTab: root.router.branchIndex >= 0
    // The page being shown; the inner page's view until the tab pages exist.
    readonly property Flickable currentPage: root.inTab && tabPages.count === 3
                                             ? tabPages.itemAt(root.lastBranch) as Flickable : innerPageView

    Connections {
        target: root.router
        function onLocationChanged() {
            if (root.router.branchIndex >= 0)
                root.lastBranch = root.router.branchIndex;
        }
    }
    Component.onCompleted: if (root.router.branchIndex >= 0) root.lastBranch = root.router.branchIndex

    // Not ready, or on the way to another page after the verdict.
    LifecycleTickerMode {
        id: loading

        objectName: "main-layout-loading-screen"
        anchors.fill: parent
        visible: root.screen === "loading"

        Rectangle {
            anchors.fill: parent
            color: MainLayoutTokens.background
        }
        Column {
            anchors.centerIn: parent
            width: parent.width

            LoadingWidget {
                objectName: "mainLayout.loader"
                width: parent.width
                height: 140
                bare: true
            }
            Item {
                width: 1
                height: !root.layout || root.layout.loadingBlock === "none" ? 0
                        : root.layout.loadingBlock === "statusLine" ? 16 : 24
            }
            DownloadProgressBlock {
                objectName: "mainLayout.progress"
                width: parent.width
                visible: root.layout && (root.layout.loadingBlock === "coachUpdate"
                                         || root.layout.loadingBlock === "firstRunDownload")
                label: root.layout ? root.layout.downloadLabel : ""
                determinate: root.layout ? root.layout.downloadDeterminate : false
                progress: root.layout ? root.layout.downloadProgress : 0
                percent: root.layout ? root.layout.downloadPercent : ""
            }
            StartupStatusLine {
                objectName: "mainLayout.statusLine"
                x: MainLayoutTokens.progressInset
                width: parent.width - 2 * MainLayoutTokens.progressInset
                visible: root.layout !== null && root.layout.loadingBlock === "statusLine"
                rawText: root.layout ? root.layout.statusLine : ""
            }
        }
    }

    Rectangle {
        objectName: "mainLayout.error"
        anchors.fill: parent
        visible: root.screen === "error"
        color: MainLayoutTokens.background

        AppErrorWidget {
            anchors.centerIn: parent
            width: parent.width
            title: "Unable to Load Data"
            message: "Error checking profile publicity"
            onRetry: root.layout.retry()
        }
    }

    Rectangle {
        id: shell

        objectName: "mainLayout.shell"
        anchors.fill: parent
        visible: root.screen === "shell"
        color: MainLayoutTokens.background

        Binding {
            target: appBarLoader.item
            property: "controller"
            value: root.pageController
            when: appBarLoader.item !== null
        }

        LifecycleTickerMode {
            id: header

            objectName: "mainLayout.header"
            anchors.left: parent.left
            anchors.right: parent.right
            height: headerColumn.implicitHeight

            Column {
                id: headerColumn

                width: parent.width

                Item {
                    width: 1
                    height: 12 * AppScale.heightFactor
                }
                Loader {
                    id: appBarLoader

                    objectName: "mainLayout.appBarSlot"
                    width: parent.width
                    sourceComponent: root.appBar
                }
                Item {
                    width: 1
                    height: 12 * AppScale.heightFactor
                }
                Rectangle {
                    objectName: "mainLayout.divider"
                    width: parent.width
                    height: 1
                    color: MainLayoutTokens.divider
                }
                Loader {
                    objectName: "mainLayout.bannerSlot"
                    width: parent.width
                    sourceComponent: root.banner
                }
                TabBarContainer {
                    objectName: "mainTabBar"
                    width: parent.width
                    visible: root.layout !== null && root.layout.tabsShown
                    height: visible ? implicitHeight : 0
                    labels: root.tabLabels
                    selectedIndex: root.layout ? root.layout.selectedIndex : -1
                    tabKeys: root.tabKeys
                    onTapped: index => root.layout.tapTab(index)
                }
                Item {
                    objectName: "mainLayout.tabGap"
                    width: 1
                    height: root.layout !== null && root.layout.tabsShown ? 0 : 8 * AppScale.heightFactor
                }
            }
        }

        Item {
            id: body

            objectName: "mainLayout.body"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            readonly property real gutter: root.layout ? root.layout.pageGutter(AppScale.widthFactor) : 0

            StackLayout {
                id: branches

                objectName: "branchStack"
                anchors.fill: parent
                currentIndex: root.lastBranch
                visible: root.inTab

                Repeater {
                    id: tabPages

                    model: 3
                    delegate: MainLayoutPage {
                        id: tabView

                        required property int index

                        objectName: "mainLayout.page" + index
                        layout: root.layout
                        screenName: ["Performance Profile", "Game Analysis", "Goal Setting"][index]
                        pullToRefresh: index !== 2
                        gutter: body.gutter

                        Loader {
                            id: tabLoader

                            anchors.fill: parent
                            sourceComponent: root.tabPage
                        }
                        Binding {
                            target: tabLoader.item
                            property: "location"
                            value: root.tabLocations[tabView.index] ?? ""
                        }
                    }
                }
            }

            MainLayoutPage {
                id: innerPageView

                objectName: "mainLayout.innerPage"
                anchors.fill: parent
                visible: !root.inTab
                layout: root.layout
                screenName: root.inTab || !root.layout ? "" : root.layout.currentScreenName
                pullToRefresh: true
                gutter: body.gutter

                Loader {
                    id: innerLoader

                    anchors.fill: parent
                    sourceComponent: root.innerPage
                }
                Binding {
                    target: innerLoader.item
                    property: "location"
                    value: root.router.location
                }
                Binding {
                    target: innerLoader.item
                    property: "controller"
                    value: root.pageController
                    when: innerLoader.item !== null && root.pageController !== null
                }
            }

            LifecycleTickerMode {
                x: root.layout ? root.layout.backChipLeft(AppScale.widthFactor) : 0
                y: 8 * AppScale.heightFactor
                width: back.width
                height: back.height

                GlobalBackBar {
                    id: back

                    objectName: "mainLayout.back"
                    location: root.router.path
                    history: root.history
                }
            }

            LifecycleTickerMode {
                x: root.layout ? root.layout.backChipLeft(AppScale.widthFactor) : 0
                y: body.height - 24 * AppScale.heightFactor - height
                width: more.width
                height: more.height

                ScrollMoreIndicator {
                    id: more

                    objectName: "mainLayout.scrollMore"
                    flickable: root.currentPage
                }
            }
        }
    }

    // The guided tour's overlay fills this layer.
    LifecycleTickerMode {
        objectName: "mainLayout.tourLayer"
        anchors.fill: parent
        z: 10

        TourOverlay {
            objectName: "mainLayout.tourOverlay"
            anchors.fill: parent
            tour: root.layout ? root.layout.tour : null
            router: root.router
            clearTop: header.height
        }
    }
}
