import QtQuick
import Quorvalis.Ui

// One difference bar of a head-to-head box: the label and the signed value
// over a track that fills from the centre, right when ahead, left when
// behind. Every text, colour and fraction comes with the bar.
Column {
    id: root

    property var bar: ({})
    readonly property real fraction: root.bar.fraction !== undefined ? root.bar.fraction : 0
    readonly property color tone: PhasePalette.color(root.bar.toneColor !== undefined ? root.bar.toneColor : "body")

    spacing: 8

    Item {
        width: root.width
        height: Math.max(label.implicitHeight, value.implicitHeight)

        StyledText {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - value.width - 8)
            text: root.bar.label !== undefined ? root.bar.label : ""
            elide: Text.ElideRight
            textStyle: PgaV3TextStyles.label()
            forcedColor: PhasePalette.color("body")
        }
        StyledText {
            id: value
            objectName: "mid-diff-value"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width / 2)
            horizontalAlignment: Text.AlignRight
            text: root.bar.valueText !== undefined ? root.bar.valueText : ""
            elide: Text.ElideLeft
            textStyle: PgaV3TextStyles.number(root.tone, 11)
        }
    }
    Rectangle {
        id: track

        readonly property real half: width / 2
        readonly property real length: Math.abs(root.fraction) * half

        objectName: "mid-diff-track"
        width: root.width
        height: 10
        radius: 2
        color: PhasePalette.color("hairline")

        Rectangle {
            x: track.half - 0.5
            width: 1
            height: track.height
            color: PhasePalette.color("hairline")
        }
        Rectangle {
            objectName: "mid-diff-fill"
            visible: track.length > 0
            x: root.fraction > 0 ? track.half : track.half - track.length
            width: track.length
            height: track.height
            radius: 2
            color: root.tone
            opacity: 0.85
        }
    }
}
