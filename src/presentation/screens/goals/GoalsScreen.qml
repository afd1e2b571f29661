pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "/goals": plans the next match and starts it. The header carries the
// launch button, labelled by the launch state; below it the goal-setting
// area with its suggested and custom modes. A failed launch says why in
// the snack bar. A coached-session request from elsewhere brings the
// button into view and pulses it.
Item {
    id: root

    // Set by the tab that shows the page.
    property string location: "/goals"
    readonly property GoalsScreenController controller: GoalsScreenController {}
    readonly property Flickable scroller: root.enclosingFlickable()

    objectName: "goalsScreen"
    implicitHeight: column.implicitHeight + 64

    function enclosingFlickable(): Flickable {
        for (let item = root.parent; item; item = item.parent) {
            if (item instanceof Flickable)
                return item as Flickable;
        }
        return null;
    }

    Component.onCompleted: {
        if (root.controller.takeCue())
            header.emphasis.play(false);
    }

    Connections {
        target: root.controller

        function onCueRaised() {
            if (root.controller.takeCue())
                header.emphasis.play(root.visible);
        }
    }

    SectionScrollAnalytics {
        objectName: "goals.scrollAnalytics"
        eventName: "s_gsetting"
        flickable: root.scroller
        sections: [{ name: "goals_header", item: header }, { name: "goals_tabs", item: tabs }]
    }

    Column {
        id: column

        x: 24
        y: 32
        width: root.width - 48
        spacing: 32

        GoalsHeader {
            id: header

            width: column.width
            label: root.controller.launchLabel
            action: root.controller.launchEnabled ? () => root.controller.launch() : null
            scrollView: root.scroller
        }
        GoalSettingTab {
            id: tabs

            width: column.width
        }
    }
}
