pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvalis.Ui

// An m:ss input: the label (with an optional info hint), a free text field
// in the code style with a clock button that opens the wheel on the field's
// time (0:00 when it reads as none), and an optional note. The field never
// parses for its owner, which reads `text` with parseMmss when it saves.
Column {
    id: root

    property string label
    property alias text: input.text
    property int maxMinutes: 90
    property string info: ""
    property string note: ""

    objectName: "mmss-picker-field"
    spacing: 6
    opacity: root.enabled ? 1 : 0.45

    function pick() {
        const parsed = CalloutTexts.parseMmss(input.text);
        const start = parsed === null ? 0 : parsed;
        const answer = DialogService.show(wheel, {
            "title": root.label,
            "startSeconds": start,
            "maxMinutes": root.maxMinutes
        });
        answer.resolved.connect(value => {
            if (typeof value === "number")
                input.text = CalloutTexts.formatMmss(value);
        });
    }

    Row {
        spacing: 6

        StyledText {
            textFormat: Text.PlainText
            textStyle: AppTextStyles.eyebrow
            forcedColor: "#FF8FA6C4"
            text: root.label.toUpperCase()
        }
        InfoHint {
            visible: root.info !== ""
            text: root.info
        }
    }
    Rectangle {
        width: root.width
        height: 36
        color: "#FF0A111B"
        border.width: 1
        border.color: input.activeFocus ? "#FF3D8BFF" : "#29FFFFFF"

        TextField {
            id: input

            objectName: "mmss-picker-field-input"
            anchors.left: parent.left
            anchors.right: pickButton.left
            anchors.verticalCenter: parent.verticalCenter
            enabled: root.enabled
            placeholderText: "m:ss"
            Accessible.name: root.label
            font: AppTextStyles.code.font
            color: "#FFD6E4F5"
            background: null
        }
        ToolButton {
            id: pickButton

            objectName: "mmss-picker-field-pick"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            enabled: root.enabled
            contentItem: CalloutIcon {
                name: "access_time"
                size: 16
                color: "#FF8FA6C4"
            }
            ToolTip.visible: hovered
            ToolTip.text: "Pick time"
            Accessible.name: "Pick time"
            onClicked: root.pick()
        }
    }
    StyledText {
        visible: root.note !== ""
        width: root.width
        textFormat: Text.PlainText
        textStyle: AppTextStyles.small
        wrapMode: Text.Wrap
        text: root.note
    }

    Component {
        id: wheel

        MmssWheelPickerDialog {}
    }
}
