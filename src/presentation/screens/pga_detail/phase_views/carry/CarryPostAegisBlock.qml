pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The player's team against the opponent after an Aegis, row by row; the
// side ahead is emphasised in the colour of whether it held the Aegis.
Item {
    id: root

    required property var modelData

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
        spacing: 0

        Item {
            width: parent.width
            height: Math.max(header.implicitHeight, tag.height)

            CarrySubHeader {
                id: header

                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - tag.width - 12)
                text: root.modelData.title
            }
            Rectangle {
                id: tag

                objectName: "carry-aegis-tag"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: tagText.implicitWidth + 12
                height: tagText.implicitHeight + 4
                radius: 2
                color: "transparent"
                border.width: 1
                border.color: PhasePalette.color(root.modelData.tagColor)

                Text {
                    id: tagText

                    anchors.centerIn: parent
                    text: root.modelData.tagText
                    font.family: PgaV3TextStyles.numberMd().font.family
                    font.pixelSize: 10 * PgaV3TextStyles.textFactor
                    font.weight: Font.Bold
                    font.letterSpacing: 0.8
                    color: PhasePalette.color(root.modelData.tagColor)
                }
            }
        }
        Item {
            width: 1
            height: 10
        }
        Item {
            width: parent.width
            height: teamHead.implicitHeight + 4

            CarryCaption {
                id: teamHead

                strong: true
                width: (parent.width - 110) / 2
                text: "TEAM"
            }
            CarryCaption {
                strong: true
                x: parent.width - width
                width: (parent.width - 110) / 2
                horizontalAlignment: Text.AlignRight
                text: "OPPONENT"
            }
        }
        Rectangle {
            width: parent.width
            height: 1
            color: PhasePalette.color("hairline")
        }
        Repeater {
            model: root.modelData.rows

            Item {
                id: row

                required property var modelData
                required property int index
                readonly property real side: Math.max(0, (width - 110) / 2)

                objectName: "carry-aegis-row-" + row.index
                width: body.width
                height: Math.max(team.implicitHeight, opponent.implicitHeight, label.implicitHeight) + 6

                Text {
                    id: team

                    objectName: "carry-aegis-team"
                    y: 3
                    width: row.side
                    elide: Text.ElideRight
                    text: row.modelData.team
                    font.family: PgaV3TextStyles.number().font.family
                    font.pixelSize: PgaV3TextStyles.number().font.pixelSize
                    font.weight: row.modelData.teamStrong ? Font.DemiBold : Font.Medium
                    color: PhasePalette.color(row.modelData.teamColor)
                }
                CarryCaption {
                    id: label

                    x: row.side
                    width: 110
                    anchors.baseline: team.baseline
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.NoWrap
                    text: row.modelData.label
                }
                Text {
                    id: opponent

                    objectName: "carry-aegis-opponent"
                    x: row.side + 110
                    width: row.side
                    anchors.baseline: team.baseline
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideLeft
                    text: row.modelData.opponent
                    font.family: PgaV3TextStyles.number().font.family
                    font.pixelSize: PgaV3TextStyles.number().font.pixelSize
                    font.weight: row.modelData.opponentStrong ? Font.DemiBold : Font.Medium
                    color: PhasePalette.color(row.modelData.opponentColor)
                }
            }
        }
    }
}
