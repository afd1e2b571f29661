pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A rounded action pill of the locked card; the emphasised one is filled.
RoundedPressable {
    id: root

    property string label
    property bool emphasised: false

    implicitWidth: pillLabel.implicitWidth + 28
    implicitHeight: pillLabel.implicitHeight + 16
    borderRadius: 6
    glowColor: "#3B82F6"
    lift: 1
    accessibleName: root.label

    Rectangle {
        width: root.width
        height: root.height
        radius: 6
        color: root.emphasised ? "#3B82F6" : Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.12)
        border.color: Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.6)
        border.width: 1

        StyledText {
            id: pillLabel

            anchors.centerIn: parent
            text: root.label
            textStyle: {
                const style = AppTextStyles.sessionHeadingSubTitle.withColor(root.emphasised ? "#FFFFFF" : "#60A5FA");
                style.weight = 600;
                return style;
            }
        }
    }
}
