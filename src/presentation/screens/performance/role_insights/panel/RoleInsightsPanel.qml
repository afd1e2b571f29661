pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The role insights card: the header with a tab per role, then for the
// selected role its locked view, or the mode bar, the mode's web and the
// coaching list. The controller holds the selection, hover and pin; the
// card measures where the web starts so the web can fit the viewport, and
// any tap that no control inside takes, or any tap outside, unpins.
Rectangle {
    id: root

    property var roleInsights
    property var miniGoals
    property bool miniGoalsUnavailable: false
    readonly property RoleInsightsPanelController controller: controller
    // The one breath of the panel, handed to whichever web shows.
    readonly property RiWebBreath breath: breath
    readonly property Item explorer: explorer
    readonly property Item graphBox: graphBox
    property miniGoalsHandle noGoals
    property riDataHandle noData

    function openBenchmarks() {
        explorer.open(controller.benchmarkRequest());
    }

    function measure() {
        if (!graphBox.visible || graphBox.height <= 0) {
            return;
        }
        const top = graphBox.mapToItem(root, 0, 0).y;
        const outside = root.Window.height - RiPanelRules.viewportHeight(root);
        controller.reportMeasurement(top, outside);
    }

    implicitWidth: 1200
    implicitHeight: Math.max(920, column.implicitHeight + 26 + 34)
    color: "#FF0A111B"
    radius: 2
    clip: true

    RoleInsightsPanelController {
        id: controller

        roleInsights: root.roleInsights ? root.roleInsights : root.noData
        miniGoals: root.miniGoals ? root.miniGoals : root.noGoals
        miniGoalsUnavailable: root.miniGoalsUnavailable
        cardWidth: root.width
        windowSize: Qt.size(root.Window.width, root.Window.height)
    }
    RiWebBreath {
        id: breath
    }
    // The panel's gated pulse: it runs only in the foreground.
    GatedLoop {
        id: pulse

        objectName: "roleInsightsPanel.pulse"
        period: 1600
    }
    RiAfterFrame {
        armed: controller.measurePending
        onFrameDone: root.measure()
    }
    RiTapWatch {
        objectName: "roleInsightsPanel.tapWatch"
        anchors.fill: parent
        onUnpinTap: controller.clearPin()
    }
    RiBackdropSlot {
        anchors.fill: parent
    }

    Column {
        id: column

        x: 30
        y: 26
        width: Math.max(0, root.width - 60)

        RiPanelHeader {
            objectName: "roleInsightsPanel.header"
            width: parent.width
            controller: controller
        }
        Item {
            width: 1
            height: 16
        }
        RoleInsightsLocked {
            objectName: "roleInsightsPanel.locked"
            visible: controller.locked
            height: visible ? implicitHeight : 0
            width: parent.width
            role: controller.role
            games: controller.lockGames
            minGames: controller.minGames
            window: controller.windowGames
        }
        Column {
            objectName: "roleInsightsPanel.unlocked"
            visible: !controller.locked
            width: parent.width

            RiModeBar {
                objectName: "roleInsightsPanel.modeBar"
                controller: controller
            }
            Item {
                width: 1
                height: 16
            }
            Item {
                id: graphBox

                objectName: "roleInsightsPanel.graph"
                width: parent.width
                height: modeView.item ? modeView.item.implicitHeight : 0

                Loader {
                    id: modeView

                    width: parent.width
                    active: !controller.locked
                    sourceComponent: controller.mode === 0 ? perfView : allStatsView
                }
            }
            Item {
                width: 1
                height: 26
            }
            RoleInsightsCoaching {
                objectName: "roleInsightsPanel.coaching"
                width: parent.width
                rows: controller.coachingRows
                tags: controller.coachingTags
            }
        }
    }

    Component {
        id: perfView

        RoleInsightsPerfView {
            objectName: "roleInsightsPanel.perfView"
            stats: controller.perfStats
            role: controller.role
            focusKey: controller.focusKey
            pinnedKey: controller.pinnedKey
            graphHeight: controller.graphHeight
            breath: breath
            roleCard: controller.hasRoleCard ? roleCard : null
            onStatHovered: key => controller.setHover(key)
            onStatPinned: key => controller.setPin(key)
        }
    }
    Component {
        id: allStatsView

        RoleInsightsAllStatsView {
            objectName: "roleInsightsPanel.allStatsView"
            stats: controller.allStats
            role: controller.role
            hoveredKey: controller.hoverKey
            pinnedKey: controller.pinnedKey
            heightBudget: controller.graphHeight
            breath: breath
            onStatHovered: key => controller.setHover(key)
            onStatPinned: key => controller.setPin(key)
        }
    }
    Component {
        id: roleCard

        RoleInsightsRoleCard {
            objectName: "roleInsightsPanel.roleCard"
            card: controller.roleCard
            goalsState: controller.goalsState
            goals: controller.goals
            trackerTag: controller.trackerTag
            onOpenBenchmarks: root.openBenchmarks()
        }
    }

    BenchmarkExplorer {
        id: explorer

        objectName: "roleInsightsPanel.explorer"
        anchors.fill: parent
        z: 10
    }
}
