import QtQuick
import Quorvalis.Ui

// The role card as a component the performance view can hand to a Loader.
// This file is deliberately not bound: Qt 6.4's Loader refuses a bound
// component, and the stage loads its side column with one. The card reads
// the panel's state through `cardSource`.
QtObject {
    id: cardSource

    required property RoleInsightsPanelController controller

    signal openBenchmarks

    // qmllint disable unqualified
    readonly property Component card: Component {
        RoleInsightsRoleCard {
            objectName: "roleInsightsPanel.roleCard"
            card: cardSource.controller.roleCard
            goalsState: cardSource.controller.goalsState
            goals: cardSource.controller.goals
            trackerTag: cardSource.controller.trackerTag
            onOpenBenchmarks: cardSource.openBenchmarks()
        }
    }
    // qmllint enable unqualified
}
