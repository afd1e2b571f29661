pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Hero damage, the share of it dealt in fights as a split bar, and the
// objective damage as chips. The bar's segments take widths in the ratio of
// their weights.
Rectangle {
    id: root

    required property var modelData
    readonly property int padding: 12
    readonly property var segments: root.modelData.segments
    readonly property real totalWeight: {
        let sum = 0;
        for (let i = 0; i < root.segments.length; ++i)
            sum += root.segments[i].weight;
        return sum;
    }

    objectName: root.modelData.key ? root.modelData.key : "mid-damage"
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: column.implicitHeight + 2 * root.padding
    color: PhasePalette.color("cardFill")
    border.width: 1
    border.color: PhasePalette.color("hairline")
    radius: 2

    Column {
        id: column

        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 10

        Item {
            width: column.width
            height: heroDamage.implicitHeight

            StyledText {
                id: heroDamage
                objectName: "mid-damage-hero"
                width: Math.min(implicitWidth, parent.width)
                text: root.modelData.heroDamage
                elide: Text.ElideRight
                textStyle: PgaV3TextStyles.numberLg(PhasePalette.color("primary"))
            }
            StyledText {
                x: heroDamage.width + 8
                width: Math.max(0, parent.width - x)
                anchors.baseline: heroDamage.baseline
                text: root.modelData.label
                elide: Text.ElideRight
                textStyle: PgaV3TextStyles.label()
                forcedColor: PhasePalette.color("body")
            }
        }
        Row {
            id: bar

            objectName: "mid-damage-bar"
            visible: root.modelData.showBar && root.segments.length > 0
            width: column.width
            height: 24

            Repeater {
                model: root.segments
                delegate: Rectangle {
                    id: segment

                    required property var modelData
                    required property int index

                    objectName: segment.modelData.fights ? "mid-damage-seg-fights" : "mid-damage-seg-other"
                    width: root.totalWeight > 0 ? bar.width * segment.modelData.weight / root.totalWeight : 0
                    height: bar.height
                    radius: 2
                    clip: true
                    color: PhasePalette.color(segment.modelData.fill)

                    // Only the bar's outer corners are rounded: where two
                    // segments meet, the edge is square.
                    Rectangle {
                        visible: segment.index > 0
                        width: Math.min(segment.radius, segment.width)
                        height: segment.height
                        color: segment.color
                    }
                    Rectangle {
                        visible: segment.index < root.segments.length - 1
                        x: segment.width - width
                        width: Math.min(segment.radius, segment.width)
                        height: segment.height
                        color: segment.color
                    }
                    StyledText {
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, Math.max(0, segment.width - 16))
                        horizontalAlignment: Text.AlignHCenter
                        text: segment.modelData.text
                        elide: Text.ElideRight
                        textStyle: segment.modelData.fights
                                   ? PgaV3TextStyles.number(PhasePalette.color(segment.modelData.textColor), 11)
                                   : PgaV3TextStyles.label()
                        forcedColor: PhasePalette.color(segment.modelData.textColor)
                    }
                }
            }
        }
        Flow {
            objectName: "mid-damage-chips"
            visible: root.modelData.chips.length > 0
            width: column.width
            spacing: 8

            Repeater {
                model: root.modelData.chips
                delegate: Rectangle {
                    id: chip

                    required property var modelData
                    required property int index

                    objectName: "mid-damage-chip-" + index
                    // Whole pixels keep the 1 px border on one pixel column.
                    width: Math.min(Math.ceil(chipRow.implicitWidth) + 16, column.width)
                    height: Math.ceil(chipRow.implicitHeight) + 8
                    clip: true
                    color: "transparent"
                    border.width: 1
                    border.color: PhasePalette.color(chip.modelData.borderColor)
                    radius: 2

                    Row {
                        id: chipRow

                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6

                        StyledText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.value
                            textStyle: PgaV3TextStyles.number(PhasePalette.color(chip.modelData.valueColor), 11)
                        }
                        StyledText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.modelData.label
                            textStyle: PgaV3TextStyles.label()
                            forcedColor: PhasePalette.color("body")
                        }
                    }
                }
            }
        }
    }
}
