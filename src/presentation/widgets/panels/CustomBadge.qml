pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A small bordered label. A gradient wins over a flat colour; with neither
// the badge theme's white gradient fills it.
Item {
    id: root

    property string text
    property textStyle textStyle: DsType.small
    property real verticalPadding: 4
    property real horizontalPadding: 8
    property real borderRadius: AppTheme.badgeRadius
    property real borderWidth: AppTheme.badgeBorderWidth
    property color backgroundColor: "transparent"
    property var gradient: null
    required property color borderColor

    implicitWidth: label.implicitWidth + 2 * root.horizontalPadding
    implicitHeight: label.implicitHeight + 2 * root.verticalPadding

    Rectangle {
        anchors.fill: parent
        radius: root.borderRadius
        visible: root.gradient === null && root.backgroundColor.a > 0
        color: root.backgroundColor
    }
    GradientRectItem {
        anchors.fill: parent
        radius: root.borderRadius
        visible: root.gradient !== null || root.backgroundColor.a === 0
        gradient: root.gradient !== null ? root.gradient : AppTheme.badgeGradient
    }
    Rectangle {
        anchors.fill: parent
        radius: root.borderRadius
        color: "transparent"
        border.color: root.borderColor
        border.width: root.borderWidth
    }
    StyledText {
        id: label

        x: root.horizontalPadding
        y: root.verticalPadding + 1
        text: root.text
        textStyle: root.textStyle
    }
}
