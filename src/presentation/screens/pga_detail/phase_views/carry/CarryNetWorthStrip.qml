pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The net worth race: the player's and the opposing carry's last net worth
// and the gap, sharing the row equally with hairlines between them.
Item {
    id: root

    required property var modelData
    readonly property var readouts: modelData.readouts
    readonly property real cellWidth: Math.max(0, (body.width - (readouts.length - 1)) / Math.max(1, readouts.length))

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: body.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: PhasePalette.color("cardFill")
        border.width: 1
        border.color: PhasePalette.color("hairline")
    }

    Column {
        id: body

        x: 12
        y: 12
        width: root.width - 24
        spacing: 10

        CarrySubHeader {
            width: parent.width
            text: root.modelData.title
        }
        Item {
            id: strip

            width: parent.width
            height: tallest.height

            CarryTallest {
                id: tallest

                repeater: cells
            }

            Repeater {
                id: cells

                model: root.readouts

                Item {
                    id: readout

                    required property var modelData
                    required property int index
                    readonly property real leftInset: readout.modelData.leading ? 0 : 12

                    objectName: readout.modelData.key
                    x: readout.index * (root.cellWidth + 1)
                    width: root.cellWidth
                    height: strip.height
                    implicitHeight: lines.implicitHeight

                    Rectangle {
                        objectName: "carry-nw-divider"
                        visible: readout.index > 0
                        x: -1
                        width: 1
                        height: parent.height
                        color: PhasePalette.color("hairline")
                    }

                    Column {
                        id: lines

                        x: readout.leftInset
                        width: Math.max(0, readout.width - readout.leftInset - 12)
                        spacing: 4

                        Row {
                            width: parent.width
                            spacing: 8

                            Item {
                                id: sample

                                objectName: "carry-nw-sample"
                                visible: readout.modelData.hasSample
                                width: 12
                                height: 2
                                anchors.verticalCenter: parent.verticalCenter

                                Rectangle {
                                    width: readout.modelData.sampleDashed ? 4 : 12
                                    height: 2
                                    color: PhasePalette.color(readout.modelData.sampleColor)
                                }
                                Rectangle {
                                    visible: readout.modelData.sampleDashed
                                    x: 8
                                    width: 4
                                    height: 2
                                    color: PhasePalette.color(readout.modelData.sampleColor)
                                }
                            }
                            CarryCaption {
                                strong: true
                                width: parent.width - (sample.visible ? 20 : 0)
                                text: readout.modelData.label
                            }
                        }
                        StyledText {
                            objectName: "carry-nw-value"
                            width: parent.width
                            text: readout.modelData.value
                            textStyle: PgaV3TextStyles.numberMd(PhasePalette.color(readout.modelData.valueColor))
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }
    }
}
