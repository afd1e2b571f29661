pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A figure with its label and an optional detail line.
Rectangle {
    id: tile

    property string label
    property string value
    property string detail
    property string tone

    implicitHeight: column.implicitHeight + 24
    color: PerfKit.tileBackground
    radius: 4
    Accessible.role: Accessible.StaticText
    Accessible.name: tile.label
    Accessible.description: tile.detail !== "" ? tile.value + ", " + tile.detail : tile.value

    Column {
        id: column

        x: 12
        y: 12
        width: tile.width - 24
        spacing: 4

        StyledText {
            width: column.width
            textFormat: Text.PlainText
            elide: Text.ElideRight
            textStyle: DsType.small
            forcedColor: PerfKit.muted
            text: tile.label
        }
        StyledText {
            objectName: "perf-tile-value"
            width: column.width
            textFormat: Text.PlainText
            elide: Text.ElideRight
            textStyle: DsType.numberLg
            forcedColor: PerfKit.toneColor(tile.tone, PerfKit.value)
            text: tile.value
        }
        StyledText {
            visible: tile.detail !== ""
            width: column.width
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            // Tabular figures draw one line only; a detail wider than its
            // tile wraps instead of being cut.
            textStyle: DsType.small
            text: tile.detail
        }
    }
}
