pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A value in a small cut-corner box; tapping runs `action` when there is one.
Item {
    id: root

    property string text
    property var action: null
    property real boxWidth: -1

    implicitWidth: root.boxWidth > 0 ? root.boxWidth : label.implicitWidth + 16
    implicitHeight: 28
    Accessible.role: root.action ? Accessible.Button : Accessible.StaticText
    Accessible.name: root.text

    CutShape {
        anchors.fill: parent
        cutWidth: 6
        cutHeight: 6
        fillColor: "#FF0A111B"
        strokeColor: "#29FFFFFF"
        strokeWidth: 1
    }
    StyledText {
        id: label

        anchors.centerIn: parent
        textFormat: Text.PlainText
        textStyle: AppTextStyles.number
        forcedColor: "#FFD6E4F5"
        text: root.text
    }
    TapHandler {
        enabled: root.enabled && typeof root.action === "function"
        onTapped: {
            const run = root.action;
            if (typeof run === "function")
                run();
        }
    }
}
