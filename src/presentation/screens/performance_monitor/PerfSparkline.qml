pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A small line chart: its header (title, reference caption, legend of the
// shaded bands), then the chart with its max and min labels at the right,
// or "not enough samples yet" under two values.
Column {
    id: spark

    property perfSparkSpec spec
    readonly property font labelFont: PerfKit.monoFont(10, 400)

    spacing: 6

    Row {
        spacing: 8

        StyledText {
            textFormat: Text.PlainText
            textStyle: DsType.small
            text: spark.spec.header
        }
        Rectangle {
            visible: spark.spec.hasLegend
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            color: Qt.rgba(PerfKit.accent.r, PerfKit.accent.g, PerfKit.accent.b, 0.36)
        }
        StyledText {
            visible: spark.spec.hasLegend
            textFormat: Text.PlainText
            textStyle: DsType.small
            text: spark.spec.legend
        }
    }

    Item {
        width: spark.width
        height: 64

        PerfSparkPainter {
            objectName: "perf-sparkline-chart"
            visible: spark.spec.enoughSamples
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.right: labels.left
            anchors.rightMargin: 8
            spec: spark.spec
        }
        Item {
            id: labels

            visible: spark.spec.enoughSamples
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: Math.max(maxLabel.implicitWidth, minLabel.implicitWidth)

            Text {
                id: maxLabel

                anchors.top: parent.top
                anchors.right: parent.right
                textFormat: Text.PlainText
                font: spark.labelFont
                color: PerfKit.secondary
                text: spark.spec.maxLabel
            }
            Text {
                id: minLabel

                anchors.bottom: parent.bottom
                anchors.right: parent.right
                textFormat: Text.PlainText
                font: spark.labelFont
                color: PerfKit.secondary
                text: spark.spec.minLabel
            }
        }
        StyledText {
            visible: !spark.spec.enoughSamples
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            textStyle: DsType.small
            forcedColor: PerfKit.muted
            text: "not enough samples yet"
        }
    }
}
