pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A key combination as key caps joined by "+".
Row {
    id: root

    property list<string> keys

    Repeater {
        model: root.keys

        Row {
            id: entry

            required property string modelData
            required property int index

            StyledText {
                textFormat: Text.PlainText
                visible: entry.index > 0
                leftPadding: 4
                rightPadding: 4
                anchors.verticalCenter: parent.verticalCenter
                text: "+"
                textStyle: AppTextStyles.code
                color: AppColors.textMuted
            }
            Rectangle {
                objectName: "hotkey-chip"
                width: keyLabel.implicitWidth + 16
                height: keyLabel.implicitHeight + 8
                radius: 2
                color: AppColors.card
                border.color: AppColors.outline
                border.width: 1

                StyledText {
                    id: keyLabel

                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: entry.modelData
                    textStyle: AppTextStyles.code
                }
            }
        }
    }
}
