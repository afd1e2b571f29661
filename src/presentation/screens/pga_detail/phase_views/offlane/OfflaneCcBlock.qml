pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Crowd control dealt in a phase: the total, a bar split into stun and slow
// by their shares, and the two durations.
Item {
    id: root

    required property var modelData
    readonly property bool none: root.modelData.none === true
    readonly property var segments: root.modelData.segments || []
    readonly property real gaps: {
        let sum = 0;
        for (const segment of root.segments)
            sum += Math.max(0, Number(segment.gapBefore) || 0);
        return sum;
    }
    readonly property real weights: {
        let sum = 0;
        for (const segment of root.segments)
            sum += Math.max(0, Number(segment.weight) || 0);
        return sum;
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: root.none ? noneText.implicitHeight : column.implicitHeight

    OfflaneNote {
        id: noneText

        objectName: "offlane-cc-none"
        visible: root.none
        width: root.width
        text: root.modelData.noneText || ""
    }
    Column {
        id: column

        visible: !root.none
        width: root.width

        StyledText {
            objectName: "offlane-cc-total"
            width: column.width
            text: root.modelData.total || ""
            textStyle: PgaV3TextStyles.number(AppColors.textMuted)
            clip: true
        }
        Item {
            width: 1
            height: 8
        }
        Row {
            id: bar

            objectName: "offlane-cc-bar"
            width: column.width
            height: 26

            Repeater {
                model: root.segments

                delegate: Item {
                    id: segment

                    required property var modelData
                    required property int index
                    readonly property real gapBefore: Math.max(0, Number(segment.modelData.gapBefore) || 0)

                    width: gapBefore + (root.weights > 0 ? Math.max(0, bar.width - root.gaps) * Math.max(
                        0, Number(segment.modelData.weight) || 0) / root.weights : 0)
                    height: bar.height

                    Rectangle {
                        objectName: "offlane-cc-segment-" + segment.index
                        x: segment.gapBefore
                        width: Math.max(0, segment.width - segment.gapBefore)
                        height: segment.height
                        radius: 4
                        color: PhasePalette.color(segment.modelData.fill || "")
                        clip: true

                        StyledText {
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width)
                            horizontalAlignment: Text.AlignHCenter
                            text: segment.modelData.text || ""
                            textStyle: PgaV3TextStyles.number(PhasePalette.color(segment.modelData.textColor || ""), 11)
                            clip: true
                        }
                    }
                }
            }
        }
        Item {
            width: 1
            height: 8
        }
        Row {
            id: figures

            readonly property var entries: root.modelData.figures || []
            // Each stat keeps to its share of the row, however long its figure.
            readonly property real share: Math.max(0, (column.width - figures.spacing * Math.max(0,
                figures.entries.length - 1)) / Math.max(1, figures.entries.length))

            spacing: 20

            Repeater {
                model: figures.entries

                delegate: Column {
                    id: figure

                    required property var modelData
                    required property int index

                    objectName: "offlane-cc-figure-" + figure.index
                    width: Math.min(Math.max(value.implicitWidth, label.implicitWidth), figures.share)
                    spacing: 2

                    StyledText {
                        id: value

                        width: figure.width
                        text: figure.modelData.value || ""
                        textStyle: PgaV3TextStyles.number(AppColors.textBright, 14)
                        clip: true
                    }
                    StyledText {
                        id: label

                        width: figure.width
                        text: figure.modelData.label || ""
                        textStyle: PgaV3TextStyles.label()
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
