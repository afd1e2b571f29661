pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The role insights panel and its parts on the page background, laid out
// at a UI zoom (the content drawn `zoom` times larger, as the shell does).
// Scenes: "panel" (the section in a scrolling page, with a control outside
// it), "coaching" (the list at three widths), "cards" (the role card and
// the tracker in their states), "taps" (a tap watch among controls) and
// "hostile" (the panel fed values no profile holds).
Rectangle {
    id: sheet

    property string scene: "panel"
    property real zoom: 1
    property var roleInsights
    property var miniGoals
    property var coachingRows: []
    property var coachingTags: []
    property var cards: []
    property int unpinTaps: 0
    property int outsideTaps: 0
    property int insideTaps: 0

    color: AppColors.background
    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    Item {
        id: zoomed

        width: sheet.width / sheet.zoom
        height: sheet.height / sheet.zoom
        scale: sheet.zoom
        transformOrigin: Item.TopLeft

        Component.onCompleted: ({
                panel: panelScene,
                coaching: coachingScene,
                cards: cardsScene,
                taps: tapsScene,
                hostile: panelScene
            })[sheet.scene].createObject(zoomed)
    }

    Component {
        id: panelScene

        Item {
            anchors.fill: parent

            Rectangle {
                id: outside

                objectName: "outsideButton"
                x: 16
                y: 8
                width: 120
                height: 24
                color: "#FF1E293B"

                MouseArea {
                    anchors.fill: parent
                    onClicked: sheet.outsideTaps++
                }
            }
            Flickable {
                objectName: "page"
                y: 40
                width: parent.width
                height: parent.height - 40
                contentWidth: width
                contentHeight: section.implicitHeight + 40
                clip: true

                RoleInsightsSection {
                    id: section

                    objectName: "section"
                    x: 16
                    width: Math.max(0, parent.width - 32)
                    roleInsights: sheet.roleInsights
                    miniGoals: sheet.miniGoals
                }
            }
        }
    }

    Component {
        id: coachingScene

        Column {
            x: 16
            y: 16
            spacing: 24

            Repeater {
                model: [900, 700, 600]

                RoleInsightsCoaching {
                    required property int modelData

                    objectName: "coaching-" + modelData
                    width: modelData
                    rows: sheet.coachingRows
                    tags: sheet.coachingTags
                }
            }
        }
    }

    Component {
        id: cardsScene

        Flow {
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 16

            Repeater {
                model: sheet.cards

                RoleInsightsRoleCard {
                    required property var modelData

                    objectName: "card-" + modelData.name
                    width: 300
                    card: modelData.card
                    goalsState: modelData.goalsState
                    goals: modelData.goals
                    trackerTag: modelData.tag
                    onOpenBenchmarks: sheet.insideTaps++
                }
            }
        }
    }

    Component {
        id: tapsScene

        Item {
            anchors.fill: parent

            Rectangle {
                objectName: "watched"
                x: 100
                y: 100
                width: 600
                height: 400
                color: "#FF0A111B"

                RiTapWatch {
                    anchors.fill: parent
                    onUnpinTap: sheet.unpinTaps++
                }
                Rectangle {
                    objectName: "innerMouseArea"
                    x: 20
                    y: 20
                    width: 100
                    height: 40
                    color: "#FF1E293B"

                    MouseArea {
                        anchors.fill: parent
                        onClicked: sheet.insideTaps++
                    }
                }
                PerfChip {
                    objectName: "innerChip"
                    x: 20
                    y: 80
                    label: "Chip"
                    onTapped: sheet.insideTaps++
                }
                RiBenchmarkLink {
                    objectName: "innerLink"
                    x: 20
                    y: 140
                    text: "the benchmark"
                    onTapped: sheet.insideTaps++
                }
                Flickable {
                    objectName: "innerFlickable"
                    x: 300
                    y: 20
                    width: 200
                    height: 200
                    contentHeight: 600

                    Rectangle {
                        width: 200
                        height: 600
                        color: "#FF101A28"
                    }
                }
            }
            Rectangle {
                objectName: "outsideArea"
                x: 800
                y: 100
                width: 100
                height: 40
                color: "#FF1E293B"

                MouseArea {
                    anchors.fill: parent
                    onClicked: sheet.outsideTaps++
                }
            }
        }
    }
}
