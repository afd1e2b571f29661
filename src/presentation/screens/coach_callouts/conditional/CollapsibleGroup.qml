pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A foldable group of the subject picker: the title upper-cased and its
// count, then, while open, the options indented.
Column {
    id: group

    property string title
    property int count: 0
    property var options: []
    property bool open: false
    signal picked(string kind, string key)

    spacing: 2

    Item {
        width: group.width
        height: 32
        Accessible.role: Accessible.Button
        Accessible.name: group.title
        Accessible.onPressAction: group.open = !group.open

        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6


            CalloutIcon {
                anchors.verticalCenter: parent.verticalCenter
                rotation: group.open ? 0 : -90
                name: "arrow_drop_down"
                size: 16
                color: "#FF8FA6C4"
            }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: AppTextStyles.eyebrow
                textFormat: Text.PlainText
                text: group.title
            }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: AppTextStyles.small
                forcedColor: "#FF7088A8"
                textFormat: Text.PlainText
                text: String(group.count)
            }
        }
        TapHandler {
            onTapped: group.open = !group.open
        }
    }
    Repeater {
        model: group.open ? group.options : []

        Item {
            id: option

            required property var modelData

            objectName: "subject-option-" + option.modelData.key
            width: group.width
            height: 30
            Accessible.role: Accessible.Button
            Accessible.name: option.modelData.label
            Accessible.onPressAction: group.picked(option.modelData.kind, option.modelData.key)

            StyledText {
                x: 24
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24
                textStyle: AppTextStyles.body
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: option.modelData.label
            }
            TapHandler {
                onTapped: group.picked(option.modelData.kind, option.modelData.key)
            }
        }
    }
}
