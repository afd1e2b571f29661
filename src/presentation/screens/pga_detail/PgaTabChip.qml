pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// A tab chip of the match bar: the blue selection fill sweeps in from
// `sweepFrom`; an unvisited tab draws attention with a deeper fill and a
// blue outline until it is opened.
Item {
    id: root

    property string label
    property bool selected: false
    property bool highlight: false
    // SweepDirection: 3 left, 1 right.
    property int sweepFrom: 3

    readonly property bool attention: root.highlight && !root.selected
    readonly property bool active: states.hovered || states.pressed
    readonly property color fillColour: root.attention ? AppColors.selectedFill : AppColors.card
    readonly property color labelColour: root.selected ? AppColors.onAccent
        : root.active || root.attention ? AppColors.textPrimary : AppColors.textBody
    readonly property color outlineColour: root.selected || root.attention ? AppColors.accent
        : root.active ? AppColors.textBody : AppColors.outline
    readonly property var restGlow: [{ color: AppTheme.glow(AppColors.accentGlow), offsetX: 0, offsetY: 0, blurRadius: 12, spread: 0 }]

    signal tapped

    implicitHeight: 32
    implicitWidth: labelMetrics.width + 32

    TextMetrics {
        id: labelMetrics

        font: AppTextStyles.chipAt(1).font
        text: root.label.toUpperCase()
    }

    PressableStates {
        id: states

        // The window's leave ends a hover no move inside the window will.
        hovered: button.hovered && root.WindowPointer.inside
        pressed: button.pressed
        focused: button.activeFocus
    }

    PressableSurface {
        anchors.fill: parent
        states: states
        glowColor: root.selected ? AppColors.accent : AppColors.textBody
        hasShape: true
        cutWidth: 6
        cutHeight: 11
        restGlow: root.selected ? root.restGlow : []
        lift: root.selected ? 0 : 1

        T.Button {
            id: button

            objectName: "pgaTabChip.button"
            anchors.fill: parent
            padding: 0
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.Button
            Accessible.name: root.label
            Accessible.checkable: true
            Accessible.checked: root.selected

            onClicked: root.tapped()
            Keys.onReturnPressed: root.tapped()
            Keys.onEnterPressed: root.tapped()

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            background: CutShape {
                objectName: "pgaTabChip.fill"
                cutWidth: 6
                cutHeight: 11
                fillColor: root.fillColour
                strokeColor: root.outlineColour
                strokeWidth: 1
            }

            contentItem: SelectSweep {
                selected: root.selected
                direction: root.sweepFrom
                cutWidth: 6
                cutHeight: 11

                StyledText {
                    objectName: "pgaTabChip.label"
                    x: 16
                    width: parent.width - 32
                    height: 32
                    text: root.label.toUpperCase()
                    textStyle: AppTextStyles.chipAt(1)
                    forcedColor: root.labelColour
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                }
            }
        }
    }
}
