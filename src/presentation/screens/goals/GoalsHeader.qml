pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The goals page's header: what the page is for on the left, the launch
// button (inside its emphasis) on the right. No action draws the button
// disabled.
Item {
    id: root

    property string label
    property var action: null
    property Flickable scrollView: null
    readonly property alias emphasis: emphasis

    objectName: "goals.header"
    implicitHeight: Math.max(text.implicitHeight, emphasis.implicitHeight)
    TourAnchor.key: "tour_goals_header"

    Column {
        id: text

        width: root.width - emphasis.width - 24
        spacing: 8

        GoalEyebrow {
            objectName: "goals.header.eyebrow"
            label: "Goal setting"
        }
        StyledText {
            width: text.width
            text: "Pre-game strategy"
            textStyle: DsType.headline
            wrapMode: Text.WordWrap
        }
        StyledText {
            width: text.width
            text: "Our recommended role and heroes for your next match, based on your history, the meta and our coaches. Prefer a different role? Pick up to two and we'll tailor the suggestions and focus areas."
            textStyle: DsType.body
            wrapMode: Text.WordWrap
        }
        StyledText {
            width: text.width
            text: "Select the same roles when you queue to stay aligned with your coaching plan."
            textStyle: DsType.body
            forcedColor: AppColors.accent
            wrapMode: Text.WordWrap
        }
    }
    LaunchGameEmphasis {
        id: emphasis

        anchors.right: parent.right
        scrollView: root.scrollView
        TourAnchor.key: "tour_goals_launch_game_button"

        GoalPrimaryButton {
            objectName: "goals.launchButton"
            text: root.label
            action: root.action
        }
    }
}
