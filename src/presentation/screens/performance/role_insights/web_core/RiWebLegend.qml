pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The legend under a web: the player's line and the benchmark's dashes side
// by side (one above the other when they do not fit), then the note. Its
// height is what riWebLegendHeight reserves at the same width.
Item {
    id: root

    readonly property textStyle legendStyle: AppTextStyles.small
    readonly property real textMax: Math.max(0, root.width - 24)
    readonly property bool oneLine: root.width >= you.implicitWidth + benchmark.implicitWidth + 24

    implicitWidth: 300
    implicitHeight: items.height + 4 + note.height

    component LegendEntry: Row {
        id: entry

        property alias text: label.text
        default property alias swatch: swatchBox.data

        spacing: 6

        Item {
            id: swatchBox

            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 2
        }
        StyledText {
            id: label

            width: Math.min(label.implicitWidth, root.textMax)
            textStyle: root.legendStyle
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: items

        width: root.width
        height: root.oneLine ? Math.max(you.height, benchmark.height) : you.height + 4 + benchmark.height

        LegendEntry {
            id: you

            objectName: "web-legend-you"
            x: root.oneLine ? (items.width - you.width - 24 - benchmark.width) / 2 : (items.width - you.width) / 2
            y: root.oneLine ? (items.height - you.height) / 2 : 0
            text: "Your performance"

            GlowShape {
                id: youGlow

                anchors.fill: parent
                anchors.margins: -youGlow.reach
                cutWidth: 0
                cutHeight: 0
                color: "#CCE6F1FF"
                opacity: Math.max(0, Math.min(1, AppTheme.glowIntensity))
                blurRadius: 8
            }
            Rectangle {
                anchors.fill: parent
                color: "#E6F1FF"
            }
        }
        LegendEntry {
            id: benchmark

            objectName: "web-legend-benchmark"
            x: root.oneLine ? you.x + you.width + 24 : (items.width - benchmark.width) / 2
            y: root.oneLine ? (items.height - benchmark.height) / 2 : you.height + 4
            text: "Benchmark (average for your bracket)"

            RiBenchmarkSamplePainter {
                anchors.fill: parent
            }
        }
    }
    StyledText {
        id: note

        y: items.height + 4
        width: root.width
        textStyle: root.legendStyle
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        text: "Higher is better for all stats. Lower-is-better stats are inverted."
    }
}
