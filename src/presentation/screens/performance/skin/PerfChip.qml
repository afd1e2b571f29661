pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The profile's selectable chip. Interim look: a cut-corner button with its
// label; the sweep, glow and verdict bar follow.
Item {
    id: root

    property string label
    property bool selected: false
    property bool muted: false
    property real chipHeight: 36
    // A small view after the label (normally a text), none by default.
    property Component trailing: null
    // SweepDirection: 0 up, 1 right, 2 down, 3 left.
    property int sweepDirection: 3
    property SweepRelay relay: null
    property int slotIndex: -1
    // A colour draws the verdict bar before the label; undefined draws none.
    property var verdictColor: undefined

    signal tapped

    implicitHeight: root.chipHeight
    implicitWidth: labelMetrics.width + 24

    TextMetrics {
        id: labelMetrics

        font: PerfType.chip.font
        text: root.label.toUpperCase()
    }
    T.Button {
        objectName: "perf-chip-body"
        anchors.fill: parent
        padding: 0
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.Button
        Accessible.name: root.label
        Accessible.checkable: true
        Accessible.checked: root.selected
        onClicked: root.tapped()

        background: CutShape {
            cutWidth: root.chipHeight >= 36 ? 6 : 4
            cutHeight: root.chipHeight >= 36 ? 11 : 7
            fillColor: root.selected ? "#3D8BFF" : "#0A111B"
            strokeColor: root.selected ? "#3D8BFF" : "#29FFFFFF"
            strokeWidth: 1
        }
        contentItem: StyledText {
            text: root.label.toUpperCase()
            textStyle: PerfType.chip
            forcedColor: root.selected ? "#04101F" : root.muted ? "#7088A8" : "#8FA6C4"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
        }
    }
}
