pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One match fact: a caption over its value. A copyable fact copies its value
// when pressed and confirms with "COPIED" and a check for 1400 ms after the
// last press; the confirmation shows only once the clipboard took the text.
Rectangle {
    id: root

    property string label
    property string value
    property string copyValue
    property bool copyable: false
    property bool mono: false
    // Writes the copy value to the clipboard.
    property PgaDebriefController controller
    property bool copied: false

    implicitWidth: texts.implicitWidth + 24 + (root.copyable ? icon.width + 8 : 0)
    implicitHeight: texts.implicitHeight + 20
    color: tap.containsMouse && root.copyable ? AppColors.raised : AppColors.card
    radius: 2
    border.width: 1
    border.color: AppColors.hairline

    function handleCopy() {
        if (!root.copyable || !root.controller || !root.controller.copy(root.copyValue))
            return;
        root.copied = true;
        // Restarted by each press; stops with the chip.
        resetTimer.restart();
    }

    Timer {
        id: resetTimer

        interval: 1400
        onTriggered: root.copied = false
    }

    Column {
        id: texts

        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: icon.visible ? icon.left : parent.right
        anchors.rightMargin: icon.visible ? 8 : 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        StyledText {
            objectName: "meta-chip-caption"
            text: root.copied ? "COPIED" : root.label
            textStyle: PgaV3TextStyles.label()
            forcedColor: root.copied ? AppColors.positive : AppColors.textMuted
        }
        Text {
            id: valueText

            readonly property font styleFont: root.mono ? PgaV3TextStyles.number().font : DsType.body.font

            objectName: "meta-chip-value"
            text: root.value
            font.family: valueText.styleFont.family
            font.pixelSize: valueText.styleFont.pixelSize
            font.weight: root.mono ? valueText.styleFont.weight : Font.DemiBold
            color: AppColors.textBright
            maximumLineCount: 1
            // Shrunk to fit, kept at the left edge.
            transformOrigin: Item.Left
            scale: implicitWidth > 0 && texts.width > 0 ? Math.min(1, texts.width / implicitWidth) : 1
        }
    }
    TintedSvg {
        id: icon

        objectName: "meta-chip-icon"
        visible: root.copyable
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        source: root.copied ? "qrc:/qt/qml/Quorvalis/Ui/assets/icons/check-circle.svg"
                            : "qrc:/qt/qml/Quorvalis/Ui/assets/icons/content-copy.svg"
        color: root.copied ? AppColors.positive : AppColors.textMuted
    }
    MouseArea {
        id: tap

        anchors.fill: parent
        enabled: root.copyable
        hoverEnabled: true
        cursorShape: root.copyable ? Qt.PointingHandCursor : Qt.ArrowCursor
        Accessible.role: Accessible.Button
        Accessible.name: "Copy " + root.label.toLowerCase()
        onClicked: root.handleCopy()
    }
}
