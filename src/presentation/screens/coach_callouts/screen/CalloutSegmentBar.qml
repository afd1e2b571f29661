import QtQuick
import Quorvalis.Ui

// A row of equal chips, 8 design pixels apart, one per segment: each a
// settings chip with its key, label and optional icon in the chip's label
// colour; the accent sweeps between them with `relay`. A tap hands the
// chip's index to `tapAction`.
//
// Not bound: the chips' icons are made by the chip, outside the delegate.
Item {
    id: bar

    // [{ key, label, icon }]; icon may be "".
    property var segments: []
    property int selectedIndex: 0
    property SweepRelay relay: null
    // A function taking the tapped index.
    property var tapAction: null

    readonly property real chipWidth: bar.segments.length > 0
                                      ? (bar.width - 8 * (bar.segments.length - 1)) / bar.segments.length : 0

    objectName: "callout-segment-bar"
    implicitHeight: 36
    onSelectedIndexChanged: if (bar.relay) bar.relay.select(bar.selectedIndex)
    Component.onCompleted: if (bar.relay) bar.relay.select(bar.selectedIndex)

    Row {
        spacing: 8

        Repeater {
            model: bar.segments

            // The file is not bound (see above), so the delegate and the
            // chip's icon reach this file's ids unbound.
            // qmllint disable unqualified

            SettingsChip {
                id: chip

                required property var modelData
                required property int index

                objectName: chip.modelData.key
                width: bar.chipWidth
                label: chip.modelData.label
                selected: chip.index === bar.selectedIndex
                fit: true
                glow: true
                relay: bar.relay
                slotIndex: chip.index
                sweepDirection: bar.relay && bar.relay.revision >= 0 ? bar.relay.edgeFor(chip.selected) : 3
                iconBuilder: chip.modelData.icon !== "" ? chipIcon : null
                action: () => {
                    const tapped = bar.tapAction;
                    if (typeof tapped === "function")
                        tapped(chip.index);
                }

                Component {
                    id: chipIcon

                    CalloutIcon {
                        id: icon

                        // The chip hands its label colour here.
                        property color textColor: "#FF8FA6C4"

                        name: chip.modelData.icon
                        size: 16
                        color: icon.textColor
                    }
                }
            }
        }
    }
}
