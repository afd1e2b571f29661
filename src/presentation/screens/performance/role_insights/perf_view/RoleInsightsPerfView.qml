pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The performance mode: the role's performance stats as a wheel. With a
// role card the wheel stands on the two-column stage and the hover card
// lies over the top of the role card; without one the wheel stands alone,
// centred, and the card sits beside it on the side the stat points to.
Item {
    id: root

    // The sheet's allStats (riStatList).
    property var stats
    // RiRole as an int.
    property int role: 0
    // The hovered key, else the pinned one; "" for none.
    property string focusKey: ""
    property string pinnedKey: ""
    // NaN until the panel has measured.
    property real graphHeight: NaN
    property RiWebBreath breath: null
    // The role card for the side column; null gives the solo stage.
    property Component roleCard: null

    // "" when the pointer leaves.
    signal statHovered(string key)
    signal statPinned(string key)

    readonly property RiPerfViewModel viewModel: viewModel
    readonly property bool hasCard: viewModel.hoveredIndex >= 0

    implicitHeight: stage.implicitHeight

    RiPerfViewModel {
        id: viewModel

        stats: root.stats
        role: root.role
        focusKey: root.focusKey
        pinnedKey: root.pinnedKey
    }

    RiSlot {
        id: stage

        width: root.width
        height: stage.implicitHeight
        component: root.roleCard ? twoColumn : solo
    }

    Component {
        id: twoColumn

        RiWebStage {
            id: twoColumnStage

            objectName: "ri-perf-stage"
            graphHeight: root.graphHeight
            sideWidth: 340
            sideMinHeight: 380
            side: root.roleCard
            wheel: Component {
                RiPerfWheelBox {
                    model: viewModel
                    breath: root.breath
                    size: twoColumnStage.layout.radar
                    labelScale: twoColumnStage.layout.labelScale
                    onStatHovered: key => root.statHovered(key)
                    onStatPinned: key => root.statPinned(key)
                }
            }
            overlay: root.hasCard ? hoverCard : null
        }
    }

    Component {
        id: hoverCard

        RiPerfHoverCard {
            card: viewModel.card
        }
    }

    Component {
        id: solo

        Item {
            id: soloStage

            objectName: "ri-perf-solo"
            readonly property real inner: width - 36
            readonly property real budget: {
                soloStage.Window.height;
                return RiWebGeometry.graphBudget(root.graphHeight, soloStage);
            }
            readonly property real radar: RiWebGeometry.soloRadar(soloStage.inner, soloStage.budget)
            readonly property real labelScale: RiWebGeometry.labelScale(soloStage.radar)
            // Read again whenever the hovered spoke moves.
            readonly property var cardPlace: viewModel.hoveredIndex >= 0
                                             ? viewModel.soloCardPlace(soloStage.inner, soloStage.radar,
                                                                       soloStage.labelScale)
                                             : ({})

            implicitHeight: 20 + column.height + 24

            Column {
                id: column

                x: 14 + (soloStage.inner - soloStage.radar) / 2
                y: 20
                width: soloStage.radar
                spacing: 16

                RiPerfWheelBox {
                    model: viewModel
                    breath: root.breath
                    size: soloStage.radar
                    labelScale: soloStage.labelScale
                    onStatHovered: key => root.statHovered(key)
                    onStatPinned: key => root.statPinned(key)
                }
                RiWebLegend {
                    objectName: "ri-perf-solo-legend"
                    width: soloStage.radar
                    height: implicitHeight
                }
            }
            RiWebBrackets {
                anchors.fill: parent
                inset: 12
            }
            RiSlot {
                objectName: "ri-perf-solo-card"
                x: soloStage.cardPlace.x ?? 0
                y: soloStage.cardPlace.y ?? 0
                width: 244
                height: implicitHeight
                component: root.hasCard ? hoverCard : null
            }
        }
    }
}
