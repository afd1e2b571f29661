pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A signed difference as a bar growing from its centre, right when ahead
// and left when behind, under a header with the label and the value.
Item {
    id: root

    property var block: ({})
    readonly property color tone: PhasePalette.color(root.block.toneColor ?? "")

    // The width a row without a bound gives it.
    implicitWidth: 200
    implicitHeight: header.height + 8 + track.height

    Item {
        id: header

        width: root.width
        height: Math.max(label.implicitHeight, value.implicitHeight)

        StyledText {
            id: label

            anchors.left: parent.left
            anchors.right: value.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.block.label ?? ""
            textStyle: PgaV3TextStyles.label()
            elide: Text.ElideRight
        }
        StyledText {
            id: value

            objectName: "diff-value"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.block.valueText ?? ""
            textStyle: DsType.smallTabular.withColor(root.tone)
        }
    }
    Rectangle {
        id: track

        readonly property var fill: PhaseGraphicLayout.diffFill(width, root.block.fraction ?? 0)

        objectName: "diff-track"
        y: header.height + 8
        width: root.width
        height: 10
        radius: 2
        color: AppColors.hairline

        Rectangle {
            objectName: "diff-centre"
            x: PhaseGraphicLayout.diffCentreLine(track.width)
            width: 1
            height: track.height
            color: AppColors.hairline
        }
        Rectangle {
            objectName: "diff-fill"
            visible: track.fill.width > 0
            x: track.fill.x
            width: track.fill.width
            height: track.height
            radius: 2
            color: root.tone
            opacity: 0.85
        }
    }
}
