pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Quorvalis.Ui

// "Prev match" or "Next match": a cut-corner box with a chevron on its
// outer side. Without a match to open it stands at 40 % and reacts to
// nothing.
Item {
    id: root

    property string label
    // The chevron comes first and points left.
    property bool isLeading: true
    property bool enabled: true

    readonly property bool hovered: root.enabled && hover.hovered && root.WindowPointer.inside
    readonly property color inkColour: root.hovered ? AppColors.textPrimary : AppColors.textBody

    signal tapped

    implicitWidth: 148
    implicitHeight: 32
    opacity: root.enabled ? 1.0 : 0.4
    Accessible.role: Accessible.Button
    Accessible.name: root.label

    CutShape {
        anchors.fill: parent
        cutWidth: 6
        cutHeight: 11
        fillColor: AppColors.card
        strokeColor: root.hovered ? AppColors.textBody : AppColors.outline
        strokeWidth: 1
    }
    Row {
        anchors.centerIn: parent
        layoutDirection: root.isLeading ? Qt.LeftToRight : Qt.RightToLeft
        spacing: 4

        Shape {
            objectName: "pgaNavStep.chevron"
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            antialiasing: true

            ShapePath {
                strokeColor: root.inkColour
                strokeWidth: 1.6
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                joinStyle: ShapePath.RoundJoin
                startX: root.isLeading ? 11 : 7
                startY: 5
                PathLine { x: root.isLeading ? 7 : 11; y: 9 }
                PathLine { x: root.isLeading ? 11 : 7; y: 13 }
            }
        }
        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label.toUpperCase()
            textStyle: AppTextStyles.chipAt(1)
            forcedColor: root.inkColour
            wrapMode: Text.NoWrap
            maximumLineCount: 1
        }
    }
    HoverHandler {
        id: hover

        enabled: root.enabled
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: root.enabled
        onTapped: root.tapped()
    }
}
