pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The role-specific cards in rows of a 12-column grid: thirds, halves or
// full width by the grid's width, a card of many stats two thirds wide, every
// row filling the width. A card of one stat shows as a tile. The rows are
// packed again only when the mode changes, not at every width.
Column {
    id: root

    // The section model's cards.
    property var cards: []
    readonly property int mode: ScGrid.roleMode(root.width)
    readonly property var rows: ScGrid.packRoleCards(root.cards.map(card => card.statCount), root.mode)

    spacing: ScGrid.gap
    visible: root.cards.length > 0

    Repeater {
        model: root.rows

        Row {
            id: row
            required property var modelData
            objectName: "sc-role-row"
            spacing: ScGrid.gap

            Repeater {
                model: row.modelData

                Item {
                    id: slot
                    required property var modelData
                    readonly property var spec: root.cards[slot.modelData.index]
                    readonly property bool isTile: slot.spec.isTile
                    readonly property int span: slot.modelData.span
                    readonly property int cols: slot.modelData.cols
                    readonly property string title: slot.spec.title
                    objectName: slot.isTile ? "sc-role-tile" : "sc-role-card"
                    width: ScGrid.roleCardWidth(slot.span, root.width)
                    height: slot.isTile ? tile.implicitHeight : card.implicitHeight

                    // One of the two is drawn; the other holds nothing.
                    ScRoleCard {
                        id: card
                        visible: !slot.isTile
                        width: slot.width
                        height: slot.height
                        spec: slot.isTile ? ({}) : slot.spec
                        cols: slot.cols
                    }
                    ScRoleTile {
                        id: tile
                        visible: slot.isTile
                        width: slot.width
                        height: slot.height
                        title: slot.isTile ? slot.spec.title : ""
                        tip: slot.isTile ? slot.spec.tile.tip : ""
                        caption: slot.isTile ? slot.spec.tile.caption : ""
                        stat: slot.isTile ? slot.spec.tile.row : ({})
                    }
                }
            }
        }
    }
}
