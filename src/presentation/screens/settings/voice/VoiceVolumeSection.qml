pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Voice volume": the shown figure follows the thumb while it is dragged;
// the value is sent (and remembered for the coach's next start) only when
// the drag ends. Disabled while the coach is not ready or still loading.
SettingsRow {
    id: section

    property VoiceVolumeSectionController controller: VoiceVolumeSectionController {}

    objectName: "voice-volume-section"
    label: "Voice volume"
    description: section.controller.statusText
    Component.onCompleted: section.controller.open()
    Component.onDestruction: section.controller.close()

    trailing: StyledText {
        id: valueText

        objectName: "voice-volume-value"
        Accessible.role: Accessible.StaticText
        Accessible.name: valueText.text
        textStyle: AppTextStyles.number
        textFormat: Text.PlainText
        forcedColor: section.controller.interactive ? "#FFC5DCFF" : "#FF8FA6C4"
        text: section.controller.volumeText
    }
    below: Row {
        width: section.width
        spacing: 8

        TintedSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/speaker-mute.svg"
            color: "#FF8FA6C4"
            opacity: section.controller.interactive ? 1 : 0.45
        }
        SettingsSlider {
            id: slider

            objectName: "voice-volume-slider"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 2 * 20 - 2 * parent.spacing
            from: 0
            to: 100
            stepSize: 0
            live: true
            enabled: section.controller.interactive
            value: section.controller.volume
            Accessible.name: "Voice volume"
            onMoved: section.controller.drag(slider.value)
            onPressedChanged: {
                if (!slider.pressed)
                    section.controller.release(slider.value);
            }
            // A step by the keyboard ends where the key is let go.
            Keys.onReleased: event => {
                if (!event.isAutoRepeat && [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down, Qt.Key_PageUp,
                                            Qt.Key_PageDown, Qt.Key_Home, Qt.Key_End].includes(event.key))
                    section.controller.release(slider.value);
            }
        }
        TintedSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/speaker.svg"
            color: "#FF8FA6C4"
            opacity: section.controller.interactive ? 1 : 0.45
        }
    }
}
