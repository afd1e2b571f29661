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
    readonly property RiWebBreath breath: webBreath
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
        id: webBreath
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
                height: root.controller.mode === 0 ? perfView.implicitHeight : allStatsView.implicitHeight

                // Both views stay made so each keeps its state across mode
                // changes; the hidden one follows no hover.
                RoleInsightsPerfView {
                    id: perfView

                    objectName: "roleInsightsPanel.perfView"
                    width: parent.width
                    visible: root.controller.mode === 0
                    stats: root.controller.perfStats
                    role: root.controller.role
                    focusKey: perfView.visible ? root.controller.focusKey : ""
                    pinnedKey: perfView.visible ? root.controller.pinnedKey : ""
                    graphHeight: root.controller.graphHeight
                    breath: root.breath
                    roleCard: root.controller.hasRoleCard ? roleCardComponent : null
                    onStatHovered: key => root.controller.setHover(key)
                    onStatPinned: key => root.controller.setPin(key)
                }
                RoleInsightsAllStatsView {
                    id: allStatsView

                    objectName: "roleInsightsPanel.allStatsView"
                    width: parent.width
                    visible: root.controller.mode === 1
                    stats: root.controller.allStats
                    role: root.controller.role
                    hoveredKey: allStatsView.visible ? root.controller.hoverKey : ""
                    pinnedKey: allStatsView.visible ? root.controller.pinnedKey : ""
                    heightBudget: root.controller.graphHeight
                    breath: root.breath
                    onStatHovered: key => root.controller.setHover(key)
                    onStatPinned: key => root.controller.setPin(key)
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
        id: roleCardComponent

        RoleInsightsRoleCard {
            objectName: "roleInsightsPanel.roleCard"
            card: root.controller.roleCard
            goalsState: root.controller.goalsState
            goals: root.controller.goals
            trackerTag: root.controller.trackerTag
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
