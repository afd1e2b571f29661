pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The lane against the enemy safe-lane carry at ten minutes: last hits and
// net worth as two-sided bars, each with its difference beside it.
Rectangle {
    id: root

    required property var modelData
    readonly property var rows: root.modelData.rows || []

    // The one fill no state colour names: the side that is not winning.
    function fill(role: string): color {
        return role === "raised" ? AppColors.raised : PhasePalette.color(role);
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: content.implicitHeight + 2 * 14
    radius: 6
    color: AppColors.card
    border.width: 1
    border.color: AppColors.hairline

    Column {
        id: content

        x: 14
        y: 14
        width: Math.max(0, root.width - 28)

        Item {
            width: content.width
            height: Math.max(heading.implicitHeight, caption.implicitHeight)

            Text {
                id: heading

                objectName: "offlane-suppression-title"
                width: Math.max(0, Math.min(implicitWidth, parent.width - caption.implicitWidth - 12))
                anchors.verticalCenter: parent.verticalCenter
                text: root.modelData.title || ""
                font.family: PgaV3TextStyles.numberMd().font.family
                font.pixelSize: 10 * PgaV3TextStyles.textFactor
                font.weight: Font.DemiBold
                font.letterSpacing: 1.4
                color: AppColors.textBody
                elide: Text.ElideRight
            }
            StyledText {
                id: caption

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: root.modelData.caption || ""
                textStyle: PgaV3TextStyles.label()
            }
        }
        Item {
            width: 1
            height: 10
        }
        Column {
            width: content.width
            spacing: 8

            Repeater {
                model: root.rows

                delegate: Item {
                    id: row

                    required property var modelData
                    required property int index
                    readonly property real barWidth: Math.max(0, width - 70 - 10 - 64)
                    readonly property real leftWeight: Math.max(0, Number(row.modelData.leftWeight) || 0)
                    readonly property real rightWeight: Math.max(0, Number(row.modelData.rightWeight) || 0)
                    readonly property real leftWidth: leftWeight + rightWeight > 0
                        ? barWidth * leftWeight / (leftWeight + rightWeight) : 0

                    objectName: "offlane-suppression-row-" + index
                    width: content.width
                    height: 30

                    StyledText {
                        width: 70
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.label || ""
                        textStyle: PgaV3TextStyles.label()
                        elide: Text.ElideRight
                    }
                    // Each side is clipped from a wider rounded rectangle so
                    // only the bar's outer corners are round.
                    Item {
                        objectName: "offlane-suppression-left"
                        x: 70
                        width: row.leftWidth
                        height: 30
                        clip: true

                        Rectangle {
                            width: parent.width + 4
                            height: parent.height
                            radius: 4
                            color: root.fill(row.modelData.leftFill || "")
                        }
                        StyledText {
                            x: 8
                            width: Math.max(0, parent.width - 16)
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.you || ""
                            textStyle: PgaV3TextStyles.number(PhasePalette.color(row.modelData.leftTextColor || ""))
                            clip: true
                        }
                    }
                    Item {
                        objectName: "offlane-suppression-right"
                        x: 70 + row.leftWidth
                        width: row.barWidth - row.leftWidth
                        height: 30
                        clip: true

                        Rectangle {
                            x: -4
                            width: parent.width + 4
                            height: parent.height
                            radius: 4
                            color: root.fill(row.modelData.rightFill || "")
                        }
                        StyledText {
                            x: 8
                            width: Math.max(0, parent.width - 16)
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: row.modelData.enemy || ""
                            textStyle: PgaV3TextStyles.number(PhasePalette.color(row.modelData.rightTextColor || ""))
                            clip: true
                        }
                    }
                    StyledText {
                        objectName: "offlane-suppression-difference"
                        x: row.width - 64
                        width: 64
                        anchors.verticalCenter: parent.verticalCenter
                        // A figure too long for the column shows its head.
                        horizontalAlignment: implicitWidth <= width ? Text.AlignRight : Text.AlignLeft
                        text: row.modelData.difference || ""
                        textStyle: PgaV3TextStyles.number(PhasePalette.color(row.modelData.differenceColor || ""))
                        clip: true
                    }
                }
            }
        }
    }
}
