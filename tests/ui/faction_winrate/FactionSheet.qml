import QtQuick
import Quorvalis.Ui

// The faction card as the profile lays it out (the page's width less its
// margins), and a lone sphere for inputs the card's integers cannot carry.
Rectangle {
    id: root

    property alias card: card
    property alias lone: lone

    color: AppColors.background
    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    FactionWinrateCard {
        id: card

        objectName: "faction-card"
        x: 24
        y: 24
        width: root.width - 48
    }
    LiquidSphere {
        id: lone

        objectName: "lone-sphere"
        x: 24
        y: card.y + card.height + 24
        topColor: FactionWinrate.radiantTop
        bottomColor: FactionWinrate.radiantAccent
    }
}
