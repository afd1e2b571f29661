pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Every button look and the pressable tap in each state, driven through
// their state sets. Rows: the looks; columns: rest, hovered, pressed,
// focused, disabled.
Rectangle {
    id: sheet

    readonly property var stateNames: ["rest", "hovered", "pressed", "focused", "disabled"]
    readonly property var looks: [
        { name: "filled", variant: ButtonStyles.Filled, outlined: false, radius: -1 },
        { name: "outlined", variant: ButtonStyles.Outlined, outlined: true, radius: -1 },
        { name: "text", variant: ButtonStyles.Text, outlined: false, radius: -1 },
        { name: "underlined", variant: ButtonStyles.Underlined, outlined: false, radius: -1 },
        { name: "rounded", variant: ButtonStyles.Filled, outlined: false, radius: 8 }
    ]

    width: 1440
    height: 900
    color: AppColors.background

    function drive(states: PressableStates, state: string) {
        states.hovered = state === "hovered" || state === "pressed";
        states.pressed = state === "pressed";
        states.focused = state === "focused";
    }

    Column {
        x: 80
        y: 60
        spacing: 44

        Repeater {
            model: sheet.looks

            Row {
                id: lookRow

                required property var modelData
                spacing: 72

                Repeater {
                    model: sheet.stateNames

                    CustomButton {
                        id: button

                        required property string modelData
                        objectName: "button." + lookRow.modelData.name + "." + modelData
                        text: lookRow.modelData.name.toUpperCase() + " " + modelData
                        variant: lookRow.modelData.variant
                        isOutlined: lookRow.modelData.outlined
                        borderRadius: lookRow.modelData.radius
                        buttonWidth: 180
                        action: modelData === "disabled" ? null : function () {}
                        Component.onCompleted: sheet.drive(button.states, modelData)
                    }
                }
            }
        }

        Row {
            spacing: 72

            Repeater {
                model: sheet.stateNames

                PressableTap {
                    id: tap

                    required property string modelData
                    objectName: "tap." + modelData
                    width: 180
                    height: 36
                    lift: 1
                    glowColor: AppColors.accent
                    enabled: modelData !== "disabled"
                    opacity: enabled ? 1 : 0.45
                    Component.onCompleted: {
                        sheet.drive(tap.states, modelData);
                        tap.states.disabled = modelData === "disabled";
                    }

                    CutShape {
                        anchors.fill: parent
                        fillColor: AppColors.card
                        strokeColor: AppColors.outline
                        strokeWidth: 1
                    }
                    StyledText {
                        anchors.centerIn: parent
                        text: "CHIP " + tap.modelData
                        textStyle: AppTextStyles.chip
                        inheritedColor: tap.states.hovered ? AppColors.textPrimary : AppColors.textBody
                    }
                }
            }
        }
    }
}
