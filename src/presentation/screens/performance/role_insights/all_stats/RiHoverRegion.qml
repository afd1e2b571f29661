import QtQuick

// A stat's pointer region: entering reports its key, leaving reports "".
// It only listens, so a chip inside still takes its own taps.
Item {
    id: root

    property string key
    property int cursorShape: Qt.PointingHandCursor

    signal hoverReported(string key)

    HoverHandler {
        cursorShape: root.cursorShape
        onHoveredChanged: root.hoverReported(hovered ? root.key : "")
    }
}
