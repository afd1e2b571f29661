pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Preview voice": the running coach speaks `text` once. The compact form
// is the icon alone with a tooltip; the full one adds the label, "Playing…"
// while the coach is asked. Empty or blank text disables it.
Item {
    id: root

    property string text
    property real iconSize: 18
    property bool compact: false

    readonly property CalloutPreviewController controller: CalloutPreviewController {
        text: root.text
    }
    readonly property color iconColor: root.controller.enabled ? "#FF8FA6C4" : "#FF7088A8"

    objectName: "callout-preview-button"
    implicitWidth: root.compact ? iconOnly.implicitWidth : full.implicitWidth
    implicitHeight: root.compact ? iconOnly.implicitHeight : full.implicitHeight

    CustomButton {
        id: iconOnly

        objectName: "callout-preview-button.compact"
        visible: root.compact
        variant: ButtonStyles.Text
        size: ButtonStyles.Small
        buttonWidth: root.iconSize + 12
        buttonHeight: root.iconSize + 12
        horizontalPadding: 0
        verticalPadding: 0
        text: "Hear this callout"
        customContent: CalloutIcon {
            name: "volume_up"
            size: root.iconSize
            color: root.iconColor
        }
        action: root.controller.enabled ? () => root.controller.play() : null

        ThemeToolTip {
            visible: iconOnly.button.hovered
            text: "Hear this callout"
        }
    }
    CustomButton {
        id: full

        objectName: "callout-preview-button.full"
        visible: !root.compact
        variant: ButtonStyles.Text
        size: ButtonStyles.Small
        text: root.controller.playing ? "Playing…" : "Preview voice"
        customContent: Row {
            spacing: 6

            CalloutIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "volume_up"
                size: root.iconSize
                color: root.iconColor
            }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                textStyle: AppTextStyles.control
                forcedColor: root.iconColor
                textFormat: Text.PlainText
                text: full.text
            }
        }
        action: root.controller.enabled ? () => root.controller.play() : null
    }
}
