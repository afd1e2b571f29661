pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A small outlined tag; the neutral outline gives muted text, any other
// colour its own.
Rectangle {
    id: tag

    property string label
    property color outlineColor: "#29FFFFFF"
    readonly property color textColor: Qt.colorEqual(tag.outlineColor, "#29FFFFFF") ? "#FF8FA6C4" : tag.outlineColor

    objectName: "settings-tag"
    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    color: "transparent"
    border.width: 1
    border.color: tag.outlineColor

    StyledText {
        id: text

        textFormat: Text.PlainText
        anchors.centerIn: parent
        textStyle: AppTextStyles.chip
        font.pixelSize: AppTextStyles.chip.pixelSize * 11 / 13
        forcedColor: tag.textColor
        text: tag.label.toUpperCase()
    }
}
