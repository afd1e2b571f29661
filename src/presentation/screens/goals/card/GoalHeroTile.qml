pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A square hero portrait with a thin border; tappable tiles show the hand
// and an accent border under the pointer. A tag overlaps the top-right corner.
Item {
    id: root

    property string iconPath
    property string tag
    property bool tappable: false
    property real size: 56
    readonly property bool hovered: hover.hovered

    signal tapped

    implicitWidth: root.size
    implicitHeight: root.size

    HeroPortrait {
        anchors.fill: parent
        anchors.margins: 1
        size: root.size - 2
        iconPath: root.iconPath
        alignment: Qt.point(0, -1)
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: root.tappable && root.hovered ? AppColors.accent : "#29FFFFFF"
    }
    GoalTag {
        objectName: "goalHeroTile.tag"
        visible: root.tag.length > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: -4
        anchors.topMargin: -6
        text: root.tag
        numeric: true
        fill: "#FF0A111B"
    }
    HoverHandler {
        id: hover

        enabled: root.tappable
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: root.tappable
        onTapped: root.tapped()
    }
    Accessible.role: root.tappable ? Accessible.Button : Accessible.Graphic
}
