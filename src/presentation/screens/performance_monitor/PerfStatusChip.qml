pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A label inside a one-pixel border of its tone; the monitor screen's own.
Rectangle {
    id: chip

    property string label
    property string tone

    readonly property color toneColor: PerfKit.toneColor(chip.tone, PerfKit.secondary)

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    color: "transparent"
    radius: 2
    border.width: 1
    border.color: chip.toneColor
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.label

    Text {
        id: text

        anchors.centerIn: parent
        textFormat: Text.PlainText
        font: PerfKit.header.font
        color: chip.toneColor
        text: chip.label
    }
}
