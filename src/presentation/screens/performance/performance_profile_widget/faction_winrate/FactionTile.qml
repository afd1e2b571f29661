pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One side of the map: its sphere with the side's name under it, and its
// wins, losses and matches. The two tiles mirror each other: with
// sphereFirst the sphere stands at the start, otherwise at the end, and in
// every chip the count stands on the side away from the sphere.
Item {
    id: root

    property string label
    property color topColor: "white"
    property color accentColor: "white"
    property int winRate: 0
    property int wins: 0
    property int losses: 0
    property int matches: 0
    property bool sphereFirst: true

    readonly property real gap: 20 * AppScale.widthFactor

    implicitHeight: Math.max(sphereColumn.implicitHeight, chips.implicitHeight)

    Column {
        id: sphereColumn

        objectName: "faction-sphere-column"
        x: root.sphereFirst ? 0 : root.width - width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8 * AppScale.heightFactor

        LiquidSphere {
            objectName: "faction-sphere"
            anchors.horizontalCenter: parent.horizontalCenter
            percentage: root.winRate
            topColor: root.topColor
            bottomColor: root.accentColor
        }
        CustomBadge {
            objectName: "faction-badge"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label.toUpperCase()
            textStyle: FactionWinrate.badge.withColor(root.accentColor)
            backgroundColor: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.12)
            borderColor: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.3)
        }
    }
    Column {
        id: chips

        objectName: "faction-chips"
        x: root.sphereFirst ? sphereColumn.width + root.gap : 0
        width: Math.max(0, root.width - sphereColumn.width - root.gap)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8 * AppScale.heightFactor

        FactionChip {
            objectName: "faction-chip-wins"
            width: chips.width
            label: "WINS"
            value: root.wins
            color: root.accentColor
            valueFirst: !root.sphereFirst
        }
        FactionChip {
            objectName: "faction-chip-losses"
            width: chips.width
            label: "LOSSES"
            value: root.losses
            color: FactionWinrate.lossGrey
            valueFirst: !root.sphereFirst
        }
        FactionMatchesChip {
            objectName: "faction-chip-matches"
            width: chips.width
            value: root.matches
            labelFirst: root.sphereFirst
        }
    }
}
