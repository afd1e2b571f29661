import QtQuick
import Quorvalis.Ui

// One stat against its rank's benchmark: the figures, a bar whose marker
// stands where the benchmark ends, the signed difference and the caption.
ScCardFrame {
    id: root

    property string label
    property string valueText
    property string benchmarkText
    // Of the track, 0..1; 0.5 is the benchmark.
    property real fill
    property color fillColor: AppColors.textBody
    property string deltaText
    property color deltaColor: AppColors.textMuted
    property string tooltip
    property string caption
    readonly property real padding: 16

    implicitWidth: 220
    implicitHeight: body.implicitHeight + 2 * root.padding

    Column {
        id: body
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 8

        Row {
            spacing: 6

            StyledText {
                text: root.label.toUpperCase()
                textStyle: PgaV3TextStyles.label()
            }
            ScInfoTip {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.tooltip !== ""
                message: root.tooltip
            }
        }
        Row {
            spacing: 8

            ScFigure {
                id: value
                objectName: "sc-stat-value"
                text: root.valueText
                textStyle: PgaV3TextStyles.numberLg(AppColors.textPrimary)
            }
            ScFigure {
                objectName: "sc-stat-benchmark"
                anchors.baseline: value.baseline
                text: "vs " + root.benchmarkText
                textStyle: PgaV3TextStyles.number(AppColors.textBody, 11)
            }
        }
        Item {
            width: parent.width
            height: Math.max(6, delta.implicitHeight)

            Item {
                id: track
                objectName: "sc-stat-track"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - delta.width - 8
                height: 6

                Rectangle {
                    anchors.fill: parent
                    color: AppColors.hairline
                }
                Rectangle {
                    objectName: "sc-stat-fill"
                    height: parent.height
                    width: parent.width * Math.max(0, Math.min(1, root.fill))
                    color: root.fillColor
                }
                // Where a value equal to the benchmark ends.
                Rectangle {
                    objectName: "sc-stat-marker"
                    x: parent.width / 2
                    width: 1
                    height: parent.height
                    color: AppColors.textPrimary
                }
            }
            ScFigure {
                id: delta
                objectName: "sc-stat-delta"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: root.deltaText
                textStyle: PgaV3TextStyles.number(root.deltaColor, 11)
            }
        }
        StyledText {
            objectName: "sc-stat-caption"
            width: parent.width
            visible: root.caption !== ""
            text: root.caption
            wrapMode: Text.Wrap
            textStyle: DsType.small
            forcedColor: AppColors.textBody
        }
    }
}
