pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One stat against its benchmark: the caption column, the track with its
// fill in the tone colour and the centre mark where the benchmark's fill
// ends, then the value and its signed difference. A resting pointer shows
// the four-line tooltip.
Item {
    id: root

    property string label
    property string benchCaption
    property string valueText
    property string deltaText
    property int tone: PgaV3Tone.Flat
    // Of the track; 0.5 at the benchmark.
    property real fill: 0
    property string tooltip

    readonly property color toneColour: root.tone === PgaV3Tone.Up ? AppColors.positive
                                        : root.tone === PgaV3Tone.Down ? AppColors.negative : AppColors.textBody

    implicitHeight: Math.max(captions.implicitHeight, 16, values.implicitHeight)

    Column {
        id: captions

        width: 110
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1

        StyledText {
            objectName: "pga-bench-label"
            width: parent.width
            text: root.label.toUpperCase()
            textStyle: PgaV3TextStyles.label()
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        StyledText {
            objectName: "pga-bench-caption"
            width: parent.width
            text: root.benchCaption
            textStyle: PgaV3TextStyles.number(AppColors.textMuted, 10)
            wrapMode: Text.WrapAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    Item {
        id: track

        objectName: "pga-bench-track"
        x: 120
        width: Math.max(0, root.width - 120 - 12 - 76)
        height: 10
        anchors.verticalCenter: parent.verticalCenter

        Rectangle {
            anchors.fill: parent
            radius: 2
            color: AppColors.hairline
        }
        Rectangle {
            objectName: "pga-bench-fill"
            height: parent.height
            width: track.width * Math.max(0, Math.min(1, root.fill))
            radius: 2
            color: root.toneColour

            Behavior on width {
                enabled: MotionEnvironment.animate
                NumberAnimation { duration: 120 }
            }
            Behavior on color {
                enabled: MotionEnvironment.animate
                ColorAnimation { duration: 120 }
            }
        }
        Rectangle {
            objectName: "pga-bench-mark"
            x: track.width / 2 - 1
            y: -3
            width: 2
            height: track.height + 6
            color: AppColors.textPrimary
        }
    }
    Column {
        id: values

        x: root.width - 76
        width: 76
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        StyledText {
            objectName: "pga-bench-value"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: root.valueText
            textStyle: PgaV3TextStyles.number()
            maximumLineCount: 1
            elide: Text.ElideLeft
        }
        Item {
            width: parent.width
            height: delta.implicitHeight

            PgaV3DeltaBadge {
                id: delta

                objectName: "pga-bench-delta"
                anchors.right: parent.right
                width: Math.min(implicitWidth, parent.width)
                text: root.deltaText
                tone: root.tone
                clip: true
            }
        }
    }
    CustomHoverContainer {
        objectName: "pga-bench-hover"
        anchors.fill: parent
        openDelay: 80
        tooltipWidth: 200
        tooltipContent: Component {
            StyledText {
                objectName: "pga-bench-tooltip"
                width: 176
                wrapMode: Text.Wrap
                text: root.tooltip
                textStyle: PgaV3TextStyles.number(AppColors.textPrimary, 11)
                lineHeightMode: Text.ProportionalHeight
                lineHeight: 1.4
            }
        }
    }
}
