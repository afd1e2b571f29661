pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The level timings as chips of a level square and its time, wrapping.
Flow {
    id: root

    // [{ level, time }] in the order to show.
    property var entries: []

    spacing: 8

    Repeater {
        model: root.entries

        ScCardFrame {
            id: chip
            required property var modelData
            objectName: "sc-level-chip"
            implicitWidth: chipRow.implicitWidth + 8
            implicitHeight: chipRow.implicitHeight + 8

            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6

                Rectangle {
                    width: 22
                    height: 22
                    color: "transparent"
                    radius: 2
                    border.width: 1
                    border.color: AppColors.outline

                    ScFigure {
                        anchors.centerIn: parent
                        text: chip.modelData.level
                        textStyle: PgaV3TextStyles.number(undefined, 10)
                    }
                }
                ScFigure {
                    anchors.verticalCenter: parent.verticalCenter
                    text: chip.modelData.time
                    textStyle: PgaV3TextStyles.number(AppColors.textPrimary, 10)
                }
            }
        }
    }
}
