pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "/settings/coach-callouts": what the coach says in a match and when, in
// three tabs. The page frames the tabs, starts the first load once its first
// frame is up, and asks before staged built-in changes are left behind; all
// callout data belongs to the editor's provider.
Item {
    id: screen

    readonly property CoachCalloutsScreenController controller: CoachCalloutsScreenController {}
    readonly property var tabSources: ["../builtin/BuiltinCalloutsTab.qml", "../prompts/CustomPromptsTab.qml",
        "../conditional/ConditionalRulesTab.qml"]
    property bool _opened: false

    objectName: "coachCalloutsScreen"
    implicitHeight: page.implicitHeight
    Component.onCompleted: screen.controller.pageShown()

    Connections {
        target: screen.Window.window
        enabled: !screen._opened

        function onFrameSwapped() {
            screen._opened = true;
            screen.controller.firstFrameShown();
        }
    }
    SweepRelay {
        id: relay
    }

    Column {
        id: page

        width: screen.width

        Item {
            width: 1
            height: 47
        }
        SettingsHeader {
            objectName: "callouts.header"
            width: page.width
            eyebrow: "SETTINGS"
            title: "Coach callouts"
            subtitle: "Customise when the coach speaks. Adjust built-in callout timings or create your own reminders. Changes apply from your next match and use your selected voice and volume."
            revealKey: "settings.callouts.header"
        }
        Item {
            width: 1
            height: 24
        }
        CalloutSegmentBar {
            objectName: "callouts.tabs"
            width: page.width
            segments: screen.controller.segments
            selectedIndex: screen.controller.selectedIndex
            relay: relay
            tapAction: index => screen.controller.selectTab(index)
        }
        Item {
            width: 1
            height: 16
        }
        ResultLine {
            objectName: "callouts.guardResult"
            visible: screen.controller.selectedIndex === 0
            width: page.width
            controller: screen.controller.builtinResult
        }
        SwapContent {
            objectName: "callouts.content"
            width: page.width
            rise: 8
            alignment: Qt.AlignTop | Qt.AlignLeft
            key: screen.controller.selectedIndex
            content: tabContent
        }
    }

    Component {
        id: tabContent

        Item {
            id: holder

            readonly property int index: screen.controller.selectedIndex

            objectName: "callouts-tab-content-" + holder.index
            width: page.width
            implicitHeight: tab.status === Loader.Ready ? tab.implicitHeight : missing.implicitHeight

            Loader {
                id: tab

                width: parent.width
                source: screen.tabSources[holder.index]
            }
            CalloutEmptyState {
                id: missing

                visible: tab.status === Loader.Error
                width: parent.width
                title: screen.controller.tabLabels[holder.index]
                message: "This part of the editor is not available in this build."
            }
        }
    }
}
