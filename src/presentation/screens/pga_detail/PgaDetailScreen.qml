pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The post-game analysis page of one match: a loading, error, pending or
// failed panel until this match's document is held, then the match bar over
// the body of the selected tab. The page takes the height of the shell's
// scroll viewport (the window's outside one) and scrolls its own body, so
// the shell never scrolls it.
Item {
    id: page

    property string location
    readonly property PgaDetailController controller: controller
    // The shell's scroll view around the page, found once it is placed.
    property Flickable viewport: null
    readonly property real windowHeight: page.Window.window ? page.Window.window.height : 0
    readonly property real viewportHeight: page.viewport ? page.viewport.height : page.windowHeight
    readonly property real panelHeight: Math.max(0, page.windowHeight - 210)
    readonly property string viewState: controller.viewState
    readonly property bool showsPanel: page.viewState === "error" || page.viewState === "pending"
                                       || page.viewState === "failed"
    property var sections: []

    implicitHeight: page.viewState === "ready" ? page.viewportHeight
                    : page.showsPanel ? statusPanel.implicitHeight : page.panelHeight

    function findViewport() {
        for (let up = page.parent; up; up = up.parent) {
            if (up instanceof Flickable) {
                page.viewport = up;
                return;
            }
        }
        page.viewport = null;
    }

    function findNamed(item, name) {
        if (!item)
            return null;
        if (item.objectName === name)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = page.findNamed(item.children[i], name);
            if (found)
                return found;
        }
        return null;
    }

    // The sections of the tab on show, as the tab's views name them.
    function refreshSections() {
        const shown = tabSwap.currentItem;
        const list = [];
        for (const name of controller.sectionNames)
            list.push({ name: name, item: page.findNamed(shown, name) });
        page.sections = list;
    }

    Component.onCompleted: page.findViewport()
    onParentChanged: page.findViewport()

    PgaDetailController {
        id: controller

        objectName: "pgaDetailController"
        location: page.location
        onScrollToTopRequested: body.contentY = 0
        onTabChanged: sectionsLater.restart()
    }

    // After the tab's views are laid out.
    Timer {
        id: sectionsLater

        interval: 0
        onTriggered: page.refreshSections()
    }

    Rectangle {
        anchors.fill: parent
        color: AppColors.background
    }

    PgaV3StatusState {
        id: statusPanel

        objectName: "pgaStatusPanel"
        visible: page.showsPanel
        width: page.width
        height: Math.max(statusPanel.implicitHeight, page.height)
        minHeight: page.panelHeight
        title: controller.statusTitle
        message: controller.statusMessage
        onRetry: controller.load()
    }

    Item {
        objectName: "pgaLoading"
        visible: page.viewState === "loading"
        width: page.width
        height: page.panelHeight

        LoadingWidget {
            anchors.centerIn: parent
            width: Math.min(parent.width, 520)
            heading: controller.statusTitle
        }
    }

    Item {
        id: analysis

        objectName: "pgaAnalysis"
        visible: page.viewState === "ready" && page.viewportHeight > 0
        width: page.width
        height: page.viewportHeight

        PgaMatchNavBar {
            id: nav

            objectName: "pgaMatchNavBar"
            y: 12
            width: analysis.width
            scrollTarget: body
            matchId: controller.matchId
            activeIndex: controller.activeIndex
            hasPrevious: controller.hasPrevious
            hasNext: controller.hasNext
            scorecardHighlight: controller.scorecardHighlight
            onTabChanged: index => controller.selectTab(index)
            onPreviousRequested: controller.openPrevious()
            onNextRequested: controller.openNext()
        }

        // Hover glows and shadows of cards may reach 16 px past the sides;
        // the top and bottom cut the content.
        Item {
            objectName: "pgaBodyClip"
            x: -16
            y: nav.y + nav.height
            width: analysis.width + 32
            height: Math.max(0, analysis.height - y)
            clip: true

            Flickable {
                id: body

                objectName: "pgaBody"
                x: 16
                width: analysis.width
                height: parent.height
                contentWidth: width
                contentHeight: column.height
                boundsBehavior: Flickable.StopAtBounds

                Column {
                    id: column

                    width: body.width

                    Item {
                        width: 1
                        height: 16
                    }
                    // The lane lesson of a carry match, above either tab.
                    PgaLessonBanner {
                        objectName: "pgaLessonBanner"
                        width: column.width
                        height: implicitHeight
                        lessons: controller.lessons
                        matchId: controller.matchId
                        role: controller.heroRole
                        onOpenRequested: viewerUrl => controller.openLesson(viewerUrl)
                    }
                    SwapContent {
                        id: tabSwap

                        objectName: "pgaTabSwap"
                        width: column.width
                        height: tabSwap.implicitHeight
                        rise: 8
                        alignment: Qt.AlignTop
                        key: controller.tab
                        content: controller.tab === "scorecard" ? scorecardTab : debriefTab
                    }
                }

                SmoothWheelScroll {
                    flickable: body
                }
            }
        }

        SectionScrollAnalytics {
            eventName: "s_pga"
            flickable: body
            sections: page.sections
            parameters: ({ tab: controller.tab })
        }
    }

    Component {
        id: debriefTab

        Loader {
            objectName: "pgaDebriefSlot"
            width: tabSwap.width
            source: "PgaDebriefView.qml"
            onLoaded: {
                item.matchId = Qt.binding(() => controller.matchId);
                sectionsLater.restart();
            }
        }
    }
    Component {
        id: scorecardTab

        Loader {
            objectName: "pgaScorecardSlot"
            width: tabSwap.width
            source: "PgaScorecardView.qml"
            onLoaded: {
                item.matchId = Qt.binding(() => controller.matchId);
                sectionsLater.restart();
            }
        }
    }
}
