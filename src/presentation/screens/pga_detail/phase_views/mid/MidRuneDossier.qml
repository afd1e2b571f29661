pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The runes secured in a phase: the power-rune count with a pill per power
// rune taken, beside a column of the bounty, water and wisdom counts. The two
// parts share one height; the small counts share the column's equally.
Item {
    id: root

    required property var modelData
    readonly property real powerWidth: Math.max(0, (root.width - 8) * 3 / 5)
    readonly property var minis: root.modelData.minis
    readonly property int miniCount: root.minis.length
    readonly property real miniSpacing: 6

    objectName: root.modelData.key ? root.modelData.key : "mid-runes"
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: Math.max(powerCell.implicitHeight, miniMeasure.implicitHeight * root.miniCount
                                                        + root.miniSpacing * Math.max(0, root.miniCount - 1))

    Rectangle {
        id: powerCell

        objectName: "mid-runes-power"
        width: root.powerWidth
        height: root.height
        implicitHeight: powerColumn.implicitHeight + 20
        color: PhasePalette.color("cardFill")
        border.width: 1
        border.color: PhasePalette.color("hairline")
        radius: 2

        Column {
            id: powerColumn

            x: 10
            y: 10
            width: powerCell.width - 20

            Item {
                width: powerColumn.width
                height: powerCount.implicitHeight

                StyledText {
                    id: powerCount
                    objectName: "mid-runes-power-count"
                    text: root.modelData.power
                    textStyle: PgaV3TextStyles.numberLg(PhasePalette.color("primary"), 19)
                }
                StyledText {
                    x: powerCount.implicitWidth + 6
                    width: Math.max(0, parent.width - x)
                    anchors.baseline: powerCount.baseline
                    text: "POWER RUNES"
                    elide: Text.ElideRight
                    textStyle: PgaV3TextStyles.label()
                    forcedColor: PhasePalette.color("body")
                }
            }
            Item {
                visible: pillFlow.visible
                width: 1
                height: 6
            }
            Flow {
                id: pillFlow

                visible: root.modelData.pills.length > 0
                width: powerColumn.width
                spacing: 4

                Repeater {
                    model: root.modelData.pills
                    delegate: Rectangle {
                        id: pill

                        required property var modelData
                        required property int index

                        objectName: "mid-rune-pill-" + index
                        // Whole pixels keep the 1 px border on one pixel column.
                        width: Math.min(Math.ceil(pillRow.implicitWidth) + 12, pillFlow.width)
                        height: Math.ceil(pillRow.implicitHeight) + 6
                        clip: true
                        color: "transparent"
                        border.width: 1
                        border.color: PhasePalette.color("outline")
                        radius: 2

                        Row {
                            id: pillRow

                            x: 6
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4

                            StyledText {
                                objectName: "mid-rune-pill-count"
                                visible: pill.modelData.count !== ""
                                anchors.verticalCenter: parent.verticalCenter
                                text: pill.modelData.count
                                textStyle: PgaV3TextStyles.number(PhasePalette.color("primary"), 11)
                            }
                            Text {
                                objectName: "mid-rune-pill-name"
                                anchors.verticalCenter: parent.verticalCenter
                                text: pill.modelData.name
                                font.family: PgaV3TextStyles.body().font.family
                                font.pixelSize: 11 * PgaV3TextStyles.textFactor
                                font.weight: Font.DemiBold
                                color: PhasePalette.color("body")
                            }
                        }
                    }
                }
            }
            Item {
                visible: dash.visible
                width: 1
                height: 4
            }
            StyledText {
                id: dash
                objectName: "mid-runes-dash"
                visible: root.modelData.showDash
                text: "\u2014"
                textStyle: PgaV3TextStyles.number(PhasePalette.color("muted"), 11)
            }
        }
    }
    MidRuneMini {
        id: miniMeasure
        visible: false
        label: "X"
        value: "0"
    }
    Column {
        objectName: "mid-runes-minis"
        x: root.powerWidth + 8
        width: Math.max(0, root.width - x)
        height: root.height
        spacing: root.miniSpacing

        Repeater {
            model: root.minis
            delegate: MidRuneMini {
                required property var modelData
                required property int index

                objectName: "mid-rune-mini-" + index
                width: parent.width
                height: (parent.height - root.miniSpacing * Math.max(0, root.miniCount - 1)) / Math.max(1, root.miniCount)
                label: modelData.label
                value: modelData.value
            }
        }
    }
}
