pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A row of equally wide main tabs with one relay, so a selection that jumps
// over tabs carries a single highlight across the tabs in between. The
// shell decides the selection and what a tap does; the bar only shows it.
Item {
    id: root

    property list<string> labels
    // -1: no tab selected (a shell page that is not a tab).
    property int selectedIndex: -1
    // Index -> key placed on that tab (tour anchors and automation).
    property var tabKeys: ({})
    // Index -> guided-tour anchor key placed on that tab.
    property list<string> tourKeys
    readonly property SweepRelay relay: relay

    signal tapped(int index)

    implicitHeight: 40
    onSelectedIndexChanged: relay.select(root.selectedIndex)
    Component.onCompleted: relay.select(root.selectedIndex)

    SweepRelay {
        id: relay
    }

    Row {
        id: row

        spacing: 8
        height: 40

        Repeater {
            model: root.labels

            MainTab {
                id: tab

                required property string modelData
                required property int index

                objectName: root.tabKeys[tab.index] !== undefined ? root.tabKeys[tab.index] : "mainTab" + tab.index
                TourAnchor.key: tab.index < root.tourKeys.length ? root.tourKeys[tab.index] : ""
                width: root.labels.length > 0 ? (root.width - row.spacing * (root.labels.length - 1)) / root.labels.length : 0
                height: 40
                label: tab.modelData
                selected: tab.index === root.selectedIndex
                edge: relay.forward === tab.selected ? 3 : 1
                relay: relay
                slotIndex: tab.index
                onTapped: root.tapped(tab.index)
            }
        }
    }
}
