pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One tappable part of a condition sentence: its text and a drop-down
// arrow (or a leading clock for a time).
Rectangle {
    id: pill

    property string text
    property bool clock: false
    property string tip: ""
    signal tapped

    // From the label's natural width, so the pill's own width (which may cut
    // the label) never feeds back into it.
    implicitWidth: label.implicitWidth + 44
    implicitHeight: 32
    radius: 4
    color: hover.hovered ? "#FF16233A" : "#FF0F1725"
    border.width: 1
    border.color: "#29FFFFFF"
    Accessible.role: Accessible.Button
    Accessible.name: pill.text
    Accessible.onPressAction: pill.tapped()

    Row {
        id: content

        anchors.verticalCenter: parent.verticalCenter
        x: 10
        spacing: 6


        CalloutIcon {
            visible: pill.clock
            anchors.verticalCenter: parent.verticalCenter
            name: "access_time"
            size: 16
            color: "#FF8FA6C4"
        }
        StyledText {
            id: label

            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, Math.min(label.implicitWidth, pill.width - 44))
            textStyle: AppTextStyles.body
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            text: pill.text
        }

        CalloutIcon {
            visible: !pill.clock
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow_drop_down"
            size: 16
            color: "#FF8FA6C4"
        }
    }
    HoverHandler {
        id: hover
    }
    TapHandler {
        onTapped: pill.tapped()
    }
    ThemeToolTip {
        visible: pill.tip !== "" && hover.hovered
        text: pill.tip
    }
}
