pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// The scorecard tab: the match's numbers against its rank, the graded
// universal metrics with the level timings, the role's own metrics and the
// phase breakdown for the role. The sections enter once per match while the
// application runs.
Item {
    id: root

    property string matchId
    // Section id to the key the page's scroll analytics finds it by.
    property var sectionKeys: ({})

    // A new match's document builds the sections afresh, with its own
    // entrance; other notifications only refresh their figures.
    readonly property string shownKey: controller.hasDocument ? controller.entranceKey : ""

    implicitHeight: body.implicitHeight

    PgaScorecardController {
        id: controller
        matchId: root.matchId
    }

    Column {
        id: body
        width: root.width

        Repeater {
            model: root.shownKey !== "" ? [root.shownKey] : []

            RevealGroup {
                id: group
                required property string modelData
                objectName: "scorecard-sections"
                width: root.width
                seenKey: group.modelData
                stagger: 60
                maxStaggered: 4
                startDelay: 0
                rise: 12
                duration: 320
                spacing: 40

                SectionShell {
                    readonly property string sectionKey: root.sectionKeys["scorecard_overview"] ?? ""
                    objectName: "scorecard_overview"
                    width: root.width
                    title: "Overview"
                    description: controller.overviewDescription

                    ResponsiveGrid {
                        objectName: "sc-overview-grid"
                        width: parent.width
                        maxColumns: 4
                        minTileWidth: 220
                        stretchRows: false

                        Repeater {
                            model: controller.overviewCards

                            ScStatCard {
                                id: stat
                                required property var modelData
                                objectName: "sc-stat-card"
                                label: stat.modelData.label
                                valueText: stat.modelData.valueText
                                benchmarkText: stat.modelData.benchmarkText
                                fill: stat.modelData.fill
                                fillColor: stat.modelData.fillColor
                                deltaText: stat.modelData.deltaText
                                deltaColor: stat.modelData.deltaColor
                                tooltip: stat.modelData.tooltip
                                caption: stat.modelData.caption
                            }
                        }
                    }
                }
                SectionShell {
                    readonly property string sectionKey: root.sectionKeys["scorecard_general_stats"] ?? ""
                    objectName: "scorecard_general_stats"
                    width: root.width
                    title: "General stats"
                    description: controller.generalDescription

                    ResponsiveGrid {
                        objectName: "sc-general-grid"
                        width: parent.width
                        maxColumns: 3
                        minTileWidth: 280
                        stretchRows: true

                        Repeater {
                            model: controller.generalCards

                            ScCard {
                                id: card
                                required property var modelData
                                objectName: "sc-card"
                                title: card.modelData.title

                                Repeater {
                                    model: card.modelData.rows

                                    ScKv {
                                        id: kv
                                        required property var modelData
                                        label: kv.modelData.label
                                        value: kv.modelData.value
                                        tip: kv.modelData.tip
                                        verdict: kv.modelData.verdict
                                        caption: kv.modelData.caption
                                    }
                                }
                                ScSubhead {
                                    visible: card.modelData.levels.length > 0
                                    text: "Level Timing"
                                }
                                ScLevelDots {
                                    Layout.fillWidth: true
                                    visible: card.modelData.levels.length > 0
                                    entries: card.modelData.levels
                                }
                            }
                        }
                    }
                }
                PgaScorecardRoleSection {
                    readonly property string sectionKey: root.sectionKeys["scorecard_role_specific"] ?? ""
                    objectName: "scorecard_role_specific"
                    width: root.width
                    document: controller.document
                }
                PgaScorecardPhaseWiseSection {
                    readonly property string sectionKey: root.sectionKeys["scorecard_phase_wise"] ?? ""
                    objectName: "scorecard_phase_wise"
                    width: root.width
                    document: controller.document
                }
            }
        }
    }
}
