pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Voice coaching": the coach's spoken feedback on or off. The switch shows
// what the coach last confirmed; a tap asks for the other state and the
// switch moves only once the coach took it. Dimmed while the coach is not
// ready or a call is under way, when a tap says why instead.
SettingsRow {
    id: section

    property VoiceFeedbackSectionController controller: VoiceFeedbackSectionController {}

    objectName: "voice-feedback-section"
    label: "Voice coaching"
    Component.onCompleted: section.controller.open()
    Component.onDestruction: section.controller.close()

    leading: TintedSvg {
        width: 20
        height: 20
        source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/Mic.svg"
        color: "#FF8FA6C4"
    }
    descriptionView: Column {
        width: parent ? parent.width : implicitWidth
        spacing: 4

        StyledText {
            id: statusLine

            objectName: "voice-feedback-status"
            Accessible.role: Accessible.StaticText
            Accessible.name: statusLine.text
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: section.controller.statusText
        }
        ResultLine {
            width: parent.width
            controller: section.controller.resultLine
        }
    }
    trailing: ThemeSwitch {
        id: toggle

        objectName: "voice-feedback-switch"
        checked: section.controller.enabled
        opacity: section.controller.interactive ? 1 : 0.45
        Accessible.name: "Voice coaching"
        onToggled: {
            // The coach's answer moves the switch, not the tap.
            toggle.checked = Qt.binding(() => section.controller.enabled);
            section.controller.switchTapped();
        }
    }
}
