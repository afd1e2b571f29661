pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One entry of the profile menu. "Log out" turns red only under the
// pointer; the keyboard's focus shows as a 2-pixel accent border.
Rectangle {
    id: row

    required property string entryId
    required property string label
    required property bool destructive
    // Whether the focus came from the keyboard, so its border shows.
    property bool keyboardFocus: false
    readonly property bool hovered: hover.hovered
    readonly property bool focusHighlight: row.activeFocus && row.keyboardFocus

    signal chosen(string entryId)

    objectName: "profileMenu.entry." + row.entryId
    implicitHeight: text.implicitHeight + 20
    color: row.hovered ? "#FF0F1725" : "transparent"
    activeFocusOnTab: true
    Accessible.role: Accessible.MenuItem
    Accessible.name: row.label

    Keys.onReturnPressed: row.chosen(row.entryId)
    Keys.onEnterPressed: row.chosen(row.entryId)
    Keys.onSpacePressed: row.chosen(row.entryId)

    Text {
        id: text

        objectName: row.objectName + ".label"
        x: 16
        y: 10
        width: row.width - 32
        text: row.label
        font: AppBarFonts.geist(13)
        lineHeightMode: Text.FixedHeight
        lineHeight: 20
        color: row.hovered && row.destructive ? "#FFFF4D4D" : "#FFC5DCFF"
    }
    Rectangle {
        objectName: row.objectName + ".focus"
        anchors.fill: parent
        color: "transparent"
        visible: row.focusHighlight
        border.width: 2
        border.color: "#FF3D8BFF"
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: row.chosen(row.entryId)
    }
}
