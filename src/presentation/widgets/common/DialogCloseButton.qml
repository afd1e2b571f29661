pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The close icon of a framed dialog: a tinted cross with the dialog theme's
// padding, a dark hover fill, no splash, and the tooltip "Close".
T.Button {
    id: control

    readonly property real glyph: 16

    padding: AppTheme.dialogCloseButtonPadding
    implicitWidth: control.glyph + 2 * control.padding
    implicitHeight: control.glyph + 2 * control.padding
    focusPolicy: Qt.StrongFocus
    Accessible.name: qsTr("Close")

    background: Rectangle {
        color: control.hovered || control.visualFocus ? "#FF0F1725" : "transparent"
        radius: 2
    }

    contentItem: Item {
        Repeater {
            model: [45, -45]

            Rectangle {
                required property int modelData
                anchors.centerIn: parent
                width: control.glyph * 0.85
                height: 1.5
                radius: 0.75
                color: AppColors.textBody
                rotation: modelData
            }
        }
    }

    ThemeToolTip {
        visible: control.hovered
        text: qsTr("Close")
    }
}
