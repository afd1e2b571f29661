pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// What the trend chart's tooltip shows of one match: its value with the
// metric's name beside the date, time and result, or, for a match whose
// score is missing, the date, time and "Failed" alone. The chart writes
// every text.
Item {
    id: root

    property string valueText
    property string dateText
    property string timeText
    property string metricLabel
    property string statusText
    property bool isFailed: false
    // Green for a win, red for a loss, white otherwise (the chart's rule).
    property color statusColor: "white"

    readonly property real gap: 2 * AppScale.heightFactor
    readonly property real smallSize: 11 * AppScale.textFactor

    // From the texts themselves: positioners size themselves only at the
    // next polish, after the tooltip has been placed by its height.
    implicitWidth: root.isFailed ? failedColumn.implicitWidth : row.implicitWidth
    implicitHeight: root.isFailed
                    ? failedDate.implicitHeight + failedTime.implicitHeight + failedStatus.implicitHeight + 2 * root.gap
                    : Math.max(valueLine.implicitHeight + metricLine.implicitHeight,
                               dateLine.implicitHeight + timeLine.implicitHeight + statusLine.implicitHeight
                               + 2 * root.gap)
    height: implicitHeight

    // One line, shrunk (never grown) to the width its column gives it.
    component FitText: Text {
        width: parent ? parent.width : implicitWidth
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 4
        horizontalAlignment: Text.AlignLeft
    }

    Column {
        id: failedColumn

        objectName: "trendTooltip.failed"
        visible: root.isFailed
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: root.gap

        Text {
            id: failedDate

            anchors.horizontalCenter: parent.horizontalCenter
            text: root.dateText
            font.family: "Rajdhani"
            font.pixelSize: root.smallSize
            font.weight: Font.Bold
            color: "#F1F5F9"
        }
        Text {
            id: failedTime

            anchors.horizontalCenter: parent.horizontalCenter
            text: root.timeText
            font.family: "Rajdhani"
            font.pixelSize: root.smallSize
            font.weight: Font.DemiBold
            color: "#94A3B8"
        }
        Text {
            id: failedStatus

            objectName: "trendTooltip.failedStatus"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Failed")
            font.family: "Rajdhani"
            font.pixelSize: root.smallSize
            font.weight: Font.Bold
            color: "#FF4D4D"
        }
    }

    Row {
        id: row

        readonly property real columnWidth: Math.max(0, (root.width - row.spacing) / 2)

        visible: !root.isFailed
        spacing: 12 * AppScale.widthFactor

        Column {
            width: row.columnWidth

            FitText {
                id: valueLine

                objectName: "trendTooltip.value"
                text: root.valueText
                font: AppTextStyles.trendAnlaysisToolTipScore.font
                color: "#3D8BFF"
            }
            FitText {
                id: metricLine

                text: root.metricLabel
                font: AppTextStyles.tooltipScore.font
                color: AppTextStyles.tooltipScore.hasColor ? AppTextStyles.tooltipScore.color : AppColors.textPrimary
                lineHeight: 1.5
            }
        }
        Column {
            width: row.columnWidth
            spacing: root.gap

            FitText {
                id: dateLine

                text: root.dateText
                font: AppTextStyles.scoreDatePrimary.font
                color: AppTextStyles.scoreDatePrimary.hasColor ? AppTextStyles.scoreDatePrimary.color
                                                               : AppColors.textPrimary
            }
            FitText {
                id: timeLine

                text: root.timeText
                font: AppTextStyles.scoreDateSecondary.font
                color: AppTextStyles.scoreDateSecondary.hasColor ? AppTextStyles.scoreDateSecondary.color
                                                                 : AppColors.textSecondary
            }
            FitText {
                id: statusLine

                objectName: "trendTooltip.status"
                text: root.statusText
                font.family: "Rajdhani"
                font.pixelSize: root.smallSize
                font.weight: Font.Bold
                color: root.statusColor
            }
        }
    }
}
