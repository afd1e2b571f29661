pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The custom mode: a grid of the five roles, up to two picked (a third
// replaces the oldest), and one card per picked role in pick order.
FocusScope {
    id: root

    readonly property CustomGoalSettingController controller: CustomGoalSettingController {
        shown: root.visible
    }
    readonly property bool wide: (root.Window.width || 0) >= 1200

    function focusGrid() {
        grid.forceActiveFocus(Qt.TabFocusReason);
    }

    objectName: "customGoalSetting"
    implicitHeight: column.implicitHeight

    Column {
        id: column

        width: root.width
        spacing: 24

        Column {
            width: column.width
            spacing: 8

            StyledText {
                text: "Select roles"
                textStyle: DsType.title
            }
            StyledText {
                width: column.width
                text: "Pick up to two and we'll build your strategy around them."
                textStyle: DsType.body
                forcedColor: "#FFC5DCFF"
                wrapMode: Text.WordWrap
            }
            StyledText {
                width: Math.min(column.width, 560)
                text: "Select the roles you're playing this match. Quorvalis will provide personalized focus areas based on its assessment of your performance. Our expert coaches recommend focusing on 2 roles for maximum improvement."
                textStyle: DsType.body
                wrapMode: Text.WordWrap
            }
        }

        Row {
            id: grid

            objectName: "role_grid_focus"
            readonly property real gap: root.wide ? 16 : 8

            width: column.width
            spacing: grid.gap
            activeFocusOnTab: true
            Accessible.role: Accessible.List
            Accessible.name: "Roles"

            Keys.onPressed: event => {
                const result = root.controller.handleKey(event.key);
                if (result === CustomGoalSettingController.KeyResult.ignored)
                    return;
                event.accepted = true;
                if (result === CustomGoalSettingController.KeyResult.focusPrevious)
                    grid.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason);
            }

            Repeater {
                model: root.controller.roles

                delegate: RoleBox {
                    required property var modelData

                    width: (grid.width - 4 * grid.gap) / 5
                    role: modelData
                    focused: grid.activeFocus && root.controller.focusedIndex === modelData.index
                    TourAnchor.key: modelData.index === 0 ? "tour_goals_custom_carry_selector" : ""
                    onTapped: {
                        grid.forceActiveFocus(Qt.MouseFocusReason);
                        root.controller.tap(modelData.index);
                    }
                }
            }
        }

        Rectangle {
            objectName: "customGoalSetting.empty"
            visible: root.controller.cards.length === 0
            width: column.width
            height: visible ? 500 : 0
            color: "#FF0A111B"
            border.width: 1
            border.color: "#29FFFFFF"

            StyledText {
                anchors.centerIn: parent
                text: "Select a role to see your strategy."
                textStyle: DsType.body
                forcedColor: AppColors.textMuted
            }
        }

        Flow {
            id: cards

            visible: root.controller.cards.length > 0
            width: column.width
            spacing: 24

            Repeater {
                model: root.controller.cards

                delegate: GoalSettingCard {
                    required property var modelData

                    objectName: "customGoalSetting.card"
                    width: !root.wide ? cards.width
                           : root.controller.cards.length === 1 ? (root.Window.width || cards.width) * 0.4
                           : (cards.width - 24) / 2
                    card: modelData
                }
            }
        }
    }
}
