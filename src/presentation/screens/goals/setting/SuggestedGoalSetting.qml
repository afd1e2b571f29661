pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The suggested mode: one card for each of the player's two most played
// roles, side by side on a desktop-wide window and stacked otherwise; a
// locked preview of carry and mid while the player's data cannot be used.
Item {
    id: root

    readonly property SuggestedGoalSettingController controller: SuggestedGoalSettingController {
        shown: root.visible
    }
    readonly property bool wide: (root.Window.width || 0) >= 1200
    readonly property int columns: root.wide ? Math.max(1, root.controller.cards.length) : 1

    objectName: "suggestedGoalSetting"
    implicitHeight: grid.implicitHeight

    // Nothing is fetched before the first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: root.controller.start()
    }

    Grid {
        id: grid

        width: root.width
        columns: root.columns
        columnSpacing: 24
        rowSpacing: 24
        enabled: !root.controller.locked

        Repeater {
            model: root.controller.cards

            delegate: GoalSettingCard {
                required property var modelData

                objectName: "suggestedGoalSetting.card"
                width: (grid.width - (root.columns - 1) * grid.columnSpacing) / root.columns
                card: modelData
            }
        }
    }
}
