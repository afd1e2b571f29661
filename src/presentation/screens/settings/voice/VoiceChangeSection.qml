pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Voice": the selected voice's name, "Change voice" to open the coach's
// list under the row (the keyboard focus goes to the selected voice after
// the next frame) and "Done" to close it. The list stays open after a
// choice, so several voices can be previewed and tried in turn.
SettingsRow {
    id: section

    property VoiceChangeSectionController controller: VoiceChangeSectionController {}
    property bool _focusPending: false
    property bool _closed: false

    objectName: "voice-change-section"
    label: "Voice"
    Component.onCompleted: section.controller.open()
    Component.onDestruction: {
        section._closed = true;
        section.controller.close();
    }

    readonly property Connections _focusRequests: Connections {
        target: section.controller

        function onFocusRequested() {
            section._focusPending = true;
        }
    }
    readonly property Connections _nextFrame: Connections {
        target: section.Window.window
        enabled: section._focusPending

        function onFrameSwapped() {
            section._focusPending = false;
            if (section._closed || !section.controller.listShown)
                return;
            const index = section.controller.focusIndex();
            const item = index >= 0 ? options.itemAt(index) as VoiceOption : null;
            if (item)
                item.forceActiveFocus(Qt.TabFocusReason);
        }
    }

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

            objectName: "voice-change-status"
            Accessible.role: Accessible.StaticText
            Accessible.name: statusLine.text
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            text: section.controller.statusText
        }
        ResultLine {
            width: parent.width
            controller: section.controller.resultLine
        }
    }
    trailing: CustomButton {
        objectName: "voice-change-button"
        text: section.controller.buttonText
        variant: ButtonStyles.Outlined
        size: ButtonStyles.Small
        action: () => section.controller.buttonTapped()
    }
    below: Item {
        width: section.width
        height: section.controller.listShown ? list.height + 12 : 0
        visible: section.controller.listShown

        StyledText {
            objectName: "voice-list-empty"
            visible: section.controller.voices.length === 0
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            text: "No voices are available."
        }
        Rectangle {
            id: list

            objectName: "voice-list"
            visible: section.controller.voices.length > 0
            width: parent.width
            height: section.controller.voices.length > 0 ? column.height : 20
            color: "#FF0A111B"
            border.color: "#29FFFFFF"
            border.width: 1

            Column {
                id: column

                width: parent.width

                Repeater {
                    id: options

                    model: section.controller.voices

                    VoiceOption {
                        required property var modelData

                        width: column.width
                        entry: modelData
                        selected: modelData.id === section.controller.selectedId
                        pending: modelData.id === section.controller.pendingPreviewId
                        failed: modelData.id === section.controller.failedPreviewId
                        chooseAction: id => section.controller.chooseVoice(id)
                        previewAction: id => section.controller.previewVoice(id)
                    }
                }
            }
        }
    }
}
