pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A side's matches in a neutral box.
FactionChip {
    id: root

    property bool labelFirst: true

    label: "MATCHES"
    neutral: true
    valueFirst: !root.labelFirst
    valueStyle: FactionWinrate.matchesValue
}
