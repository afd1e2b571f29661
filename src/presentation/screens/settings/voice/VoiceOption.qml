pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One voice of the list: a focusable row that sets the voice when tapped
// (or on Enter or Space), highlighted when it is the selected one, with its
// preview target at the right end: "Loading…" while the preview is
// pending, the error icon when the last one failed, else the play icon.
Item {
    id: option

    required property var entry
    required property int index
    property bool selected: false
    property bool pending: false
    property bool failed: false
    property var chooseAction: null
    property var previewAction: null

    function choose() {
        if (typeof option.chooseAction === "function")
            option.chooseAction(option.entry.id);
    }

    objectName: "voice_option_" + option.index
    implicitHeight: 44 + hairline.height
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: option.entry.name
    Accessible.description: option.entry.description
    Accessible.onPressAction: option.choose()
    Keys.onReturnPressed: option.choose()
    Keys.onEnterPressed: option.choose()
    Keys.onSpacePressed: option.choose()

    SettingsHairline {
        id: hairline

        visible: option.index > 0
        height: option.index > 0 ? 1 : 0
        width: option.width
    }
    Item {
        id: body

        y: hairline.height
        width: option.width
        height: option.height - hairline.height

        Rectangle {
            objectName: "voice-option-highlight"
            anchors.fill: parent
            color: "#FF0A111B"
            visible: option.selected
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.color: "#FF3D8BFF"
            border.width: 1
            visible: option.activeFocus
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: option.choose()
        }
        StyledText {
            objectName: "voice-option-name"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: preview.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            textStyle: AppTextStyles.control
            textFormat: Text.PlainText
            elide: Text.ElideRight
            forcedColor: option.selected ? "#FFC5DCFF" : "#FF8FA6C4"
            text: option.entry.name
        }
        Item {
            id: preview

            objectName: "voice_preview_" + option.entry.id
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 64
            height: 24
            Accessible.role: Accessible.Button
            Accessible.name: "Preview " + option.entry.name
            Accessible.onPressAction: {
                if (typeof option.previewAction === "function")
                    option.previewAction(option.entry.id);
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    if (typeof option.previewAction === "function")
                        option.previewAction(option.entry.id);
                }
            }
            StyledText {
                objectName: "voice_preview_pending_" + option.entry.id
                anchors.centerIn: parent
                visible: option.pending
                textStyle: AppTextStyles.small
                textFormat: Text.PlainText
                forcedColor: "#FF3D8BFF"
                text: "Loading…"
            }
            TintedSvg {
                objectName: "voice-preview-failed"
                anchors.centerIn: parent
                width: 20
                height: 20
                visible: !option.pending && option.failed
                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/error-outline-rounded.svg"
                color: "#FFFF4D4D"
            }
            TintedSvg {
                objectName: "voice-preview-play"
                anchors.centerIn: parent
                width: 20
                height: 20
                visible: !option.pending && !option.failed
                source: option.selected ? "qrc:/qt/qml/Quorvalis/Ui/assets/icons/Play.svg"
                                              : "qrc:/qt/qml/Quorvalis/Ui/assets/icons/play_void.svg"
                color: option.selected ? "#FF3D8BFF" : "#FF8FA6C4"
            }
        }
    }
}
