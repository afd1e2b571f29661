import QtQuick
import Quorvalis.Ui

// The all-stats mode: every stat of the role on one wheel, chips by
// category beside it and the focus dock under them. The panel owns hover
// and pin; this view reports pointer entry, exit and chip taps only. Its
// wheel and side components are made by the stage's loaders, so they are
// not bound to this file's context.
Item {
    id: root

    // The sheet's allStats (riStatList).
    property var stats
    // RiRole as an int.
    property int role: 0
    property string hoveredKey: ""
    property string pinnedKey: ""
    // NaN until the panel has measured.
    property real heightBudget: NaN
    property RiWebBreath breath: null

    // The hovered key, else the pinned one.
    readonly property string focusKey: root.hoveredKey.length > 0 ? root.hoveredKey : root.pinnedKey
    readonly property int focusIndex: RiAllStats.focusIndex(root.stats, root.hoveredKey, root.pinnedKey)
    readonly property var presentCategories: RiAllStats.presentCategories(root.stats)

    signal statHovered(string key)
    signal statPinned(string key)

    implicitHeight: stage.implicitHeight

    RiWebStage {
        id: stage

        objectName: "ri-allstats-stage"
        width: root.width
        graphHeight: root.heightBudget
        sideWidth: 448

        // The stage's loaders make these, so they reach this file's ids
        // unbound.
        // qmllint disable unqualified
        wheel: Component {
            RoleInsightsRadar {
                objectName: "ri-allstats-radar"
                stats: root.stats
                size: stage.layout.radar
                labelScale: stage.layout.labelScale
                focusKey: root.focusKey
                breath: root.breath
                onStatHovered: key => root.statHovered(key)
            }
        }

        side: Component {
            Column {
                id: sideColumn

                // One group per category, made once; only those with stats
                // are handed to the reveal, in declared order.
                readonly property list<Item> railGroups: [
                    RiRailGroup {
                        category: 0
                        width: sideColumn.width
                        stats: root.stats
                        pinnedKey: root.pinnedKey
                        onHoverReported: key => root.statHovered(key)
                        onPinTapped: key => root.statPinned(key)
                    },
                    RiRailGroup {
                        category: 1
                        width: sideColumn.width
                        stats: root.stats
                        pinnedKey: root.pinnedKey
                        onHoverReported: key => root.statHovered(key)
                        onPinTapped: key => root.statPinned(key)
                    },
                    RiRailGroup {
                        category: 2
                        width: sideColumn.width
                        stats: root.stats
                        pinnedKey: root.pinnedKey
                        onHoverReported: key => root.statHovered(key)
                        onPinTapped: key => root.statPinned(key)
                    },
                    RiRailGroup {
                        category: 3
                        width: sideColumn.width
                        stats: root.stats
                        pinnedKey: root.pinnedKey
                        onHoverReported: key => root.statHovered(key)
                        onPinTapped: key => root.statPinned(key)
                    },
                    RiRailGroup {
                        category: 4
                        width: sideColumn.width
                        stats: root.stats
                        pinnedKey: root.pinnedKey
                        onHoverReported: key => root.statHovered(key)
                        onPinTapped: key => root.statPinned(key)
                    },
                    RiRailGroup {
                        category: 5
                        width: sideColumn.width
                        stats: root.stats
                        pinnedKey: root.pinnedKey
                        onHoverReported: key => root.statHovered(key)
                        onPinTapped: key => root.statPinned(key)
                    }
                ]

                objectName: "ri-allstats-side"

                RevealGroup {
                    objectName: "ri-allstats-groups"
                    width: sideColumn.width
                    spacing: 10
                    items: root.presentCategories.map(c => sideColumn.railGroups[c])
                }
                Item {
                    width: 1
                    height: 16
                }
                PerfHairline {
                    width: sideColumn.width
                }
                Item {
                    width: 1
                    height: 18
                }
                RiFocusDock {
                    objectName: "ri-allstats-dock"
                    width: sideColumn.width
                    height: 380
                    stats: root.stats
                    focusIndex: root.focusIndex
                    role: root.role
                }
            }
        }
        // qmllint enable unqualified
    }
}
