pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "/goals": plans the next match and starts it. The header carries the
// launch button, labelled by the launch state and pressable only when
// ready; below it the player's areas to focus per role and the meta heroes
// per position, each with the kit's loader while it loads and its empty
// state when there is nothing to show. A coached-session request from elsewhere brings the button
// into view and pulses it.
Item {
    id: root

    // Set by the tab that shows the page.
    property string location: "/goals"
    readonly property GoalsScreenController controller: GoalsScreenController {}

    // The loader's box while a section loads.
    readonly property real sectionStateHeight: 96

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
        root.controller.load();
        if (root.controller.takeCue())
            emphasis.play(false);
    }

    Connections {
        target: root.controller

        function onCueRaised() {
            if (root.controller.takeCue())
                emphasis.play(root.visible);
        }
    }

    Column {
        id: column

        x: 24
        y: 32
        width: root.width - 48
        spacing: 24

        Row {
            width: column.width
            spacing: 24
            TourAnchor.key: "tour_goals_header"

            HeaderBand {
                id: header

                objectName: "goals.header"
                width: column.width - emphasis.width - 24
                eyebrow: "Goal setting"
                title: "Pre-game strategy"
                subtitle: "Our recommended role and heroes for your next match, based on your history, the meta and our coaches. Prefer a different role? Pick up to two and we'll tailor the suggestions and focus areas."
                seenKey: "goals.header"
            }
            LaunchGameEmphasis {
                id: emphasis

                scrollView: root.enclosingFlickable()
                TourAnchor.key: "tour_goals_launch_game_button"

                CustomButton {
                    objectName: "goals.launchButton"
                    text: root.controller.launchLabel
                    size: ButtonStyles.Large
                    action: root.controller.launchEnabled ? () => root.controller.launch() : null
                }
            }
        }
        StyledText {
            width: column.width
            text: "Select the same roles when you queue to stay aligned with your coaching plan."
            textStyle: DsType.body
            forcedColor: AppColors.accent
            wrapMode: Text.WordWrap
        }
        StyledText {
            objectName: "goals.message"
            width: column.width
            visible: root.controller.message.length > 0
            text: root.controller.message
            textStyle: DsType.body
            wrapMode: Text.WordWrap
        }

        StyledText {
            text: "Areas to focus"
            textStyle: DsType.title
        }
        LoadingWidget {
            objectName: "goals.areasLoader"
            visible: root.controller.areasState === GoalsScreenController.SectionState.loading
            width: column.width
            height: visible ? root.sectionStateHeight : 0
            bare: true
            size: 48
        }
        EmptyState {
            objectName: "goals.areasEmpty"
            visible: root.controller.areasState === GoalsScreenController.SectionState.empty
            width: column.width
            height: visible ? implicitHeight : 0
            title: "No focus areas available"
        }
        Repeater {
            model: root.controller.areasToFocus

            delegate: StyledText {
                required property var modelData

                objectName: "goals.area." + modelData.role
                visible: root.controller.areasState === GoalsScreenController.SectionState.shown
                width: column.width
                text: modelData.role + ": " + modelData.focusAreas.join(", ")
                textStyle: DsType.body
                wrapMode: Text.WordWrap
            }
        }

        StyledText {
            text: "Meta heroes by position"
            textStyle: DsType.title
        }
        LoadingWidget {
            objectName: "goals.metaLoader"
            visible: root.controller.metaState === GoalsScreenController.SectionState.loading
            width: column.width
            height: visible ? root.sectionStateHeight : 0
            bare: true
            size: 48
        }
        EmptyState {
            objectName: "goals.metaEmpty"
            visible: root.controller.metaState === GoalsScreenController.SectionState.empty
            width: column.width
            height: visible ? implicitHeight : 0
            title: "No meta recommendations available"
        }
        Repeater {
            model: root.controller.metaByPosition

            delegate: StyledText {
                required property var modelData

                objectName: "goals.meta." + modelData.position
                width: column.width
                text: "Position " + modelData.position + ": " + modelData.heroes.join(", ")
                textStyle: DsType.body
                wrapMode: Text.WordWrap
            }
        }
    }
}
