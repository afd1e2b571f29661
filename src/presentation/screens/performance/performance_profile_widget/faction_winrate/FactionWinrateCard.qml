pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The player's win rates by side of the map: a Radiant and a Dire tile, each
// with its liquid sphere and counts, under the title and the total of
// matches. The screen gives whole numbers; sums hold at the ends of an int.
Item {
    id: root

    property int radiantWinRate: 0
    property int direWinRate: 0
    property int radiantWins: 0
    property int radiantLosses: 0
    property int direWins: 0
    property int direLosses: 0

    implicitWidth: 720 * AppScale.widthFactor
    implicitHeight: panel.implicitHeight

    CustomContainer {
        id: panel

        width: root.width

        Column {
            id: column

            width: Math.max(0, root.width - 2 * panel.horizontalPadding)
            spacing: 20 * AppScale.heightFactor

            Item {
                width: column.width
                height: Math.max(title.implicitHeight, pill.implicitHeight)

                StyledText {
                    id: title

                    objectName: "faction-title"
                    anchors.left: parent.left
                    anchors.right: pill.left
                    anchors.rightMargin: 12 * AppScale.widthFactor
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Faction Winrate"
                    textStyle: AppTextStyles.factionWinrateTitle
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                FactionMatchesPill {
                    id: pill

                    objectName: "faction-pill"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    total: FactionWinrate.total(root.radiantWins, root.radiantLosses, root.direWins, root.direLosses)
                }
            }
            Row {
                id: tiles

                spacing: 24 * AppScale.widthFactor

                FactionTile {
                    objectName: "faction-tile-radiant"
                    width: (column.width - tiles.spacing) / 2
                    label: "Radiant"
                    topColor: FactionWinrate.radiantTop
                    accentColor: FactionWinrate.radiantAccent
                    winRate: root.radiantWinRate
                    wins: root.radiantWins
                    losses: root.radiantLosses
                    matches: FactionWinrate.matches(root.radiantWins, root.radiantLosses)
                    sphereFirst: true
                }
                FactionTile {
                    objectName: "faction-tile-dire"
                    width: (column.width - tiles.spacing) / 2
                    label: "Dire"
                    topColor: FactionWinrate.direTop
                    accentColor: FactionWinrate.direAccent
                    winRate: root.direWinRate
                    wins: root.direWins
                    losses: root.direLosses
                    matches: FactionWinrate.matches(root.direWins, root.direLosses)
                    sphereFirst: false
                }
            }
        }
    }
}
