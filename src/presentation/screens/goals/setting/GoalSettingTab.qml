pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The goal-setting area: the mode chips, then the selected mode. Both modes
// stay alive; the hidden one is not shown and its animations pause. Takes
// the keyboard focus when first shown.
FocusScope {
    id: root

    readonly property GoalSettingTabController controller: GoalSettingTabController {
        shown: root.visible
    }

    objectName: "goalSettingTab"
    implicitHeight: column.implicitHeight
    focus: true
    activeFocusOnTab: true

    Keys.onPressed: event => {
        const result = root.controller.handleKey(event.key, event.modifiers);
        if (result === GoalSettingTabController.KeyResult.ignored)
            return;
        event.accepted = true;
        if (result === GoalSettingTabController.KeyResult.focusNext)
            custom.focusGrid();
    }

    // After the first frame: the first tab is logged once it is drawn.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (!slide.running)
                root.controller.settled();
        }
    }

    Connections {
        target: root.controller

        function onCurrentIndexChanged() {
            slide.restart();
        }
    }

    // The standard tab move: 300 ms with the ease curve; the tab is logged
    // once it has arrived.
    SequentialAnimation {
        id: slide

        NumberAnimation {
            target: fade
            property: "opacity"
            from: 0
            to: 1
            duration: MotionEnvironment.reduced ? 0 : 300
            easing.type: Easing.OutCubic
        }
        ScriptAction {
            script: root.controller.settled()
        }
    }

    Column {
        id: column

        width: root.width
        spacing: 24

        GoalModeChips {
            selectedIndex: root.controller.currentIndex
            forward: root.controller.forward
            onSelected: index => root.controller.select(index)
        }
        Item {
            id: fade

            width: column.width
            implicitHeight: root.controller.currentIndex === 0 ? suggested.implicitHeight : custom.implicitHeight
            height: implicitHeight

            SuggestedGoalSetting {
                id: suggested

                width: fade.width
                visible: root.controller.currentIndex === 0
            }
            CustomGoalSetting {
                id: custom

                width: fade.width
                visible: root.controller.currentIndex === 1
            }
        }
    }
}
