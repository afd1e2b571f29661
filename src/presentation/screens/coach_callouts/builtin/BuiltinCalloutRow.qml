pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One built-in callout: title and tags, for smart callouts the sentence of
// when it speaks, the words and meta line, and the row's actions. The row
// only shows what the controller worked out and hands actions back by rule
// id. Catalog and player texts are drawn as plain text.
Item {
    id: root

    property var row: ({})
    property BuiltinCalloutsController controller: null
    readonly property bool live: root.row.controlsEnabled === true

    objectName: "callout-row-" + (root.row.ruleId || "")
    implicitHeight: frame.implicitHeight
    // One group per callout, so its controls are found under its name.
    Accessible.role: Accessible.Grouping
    Accessible.name: root.row.title || ""

    CalloutRuleRowFrame {
        id: frame

        width: root.width
        rowEnabled: root.row.on === true

        Row {
            id: body

            width: frame.width - 16
            spacing: 16

            Column {
                id: left

                width: body.width - actions.width - body.spacing
                spacing: 4
                opacity: root.row.on ? 1 : 0.6

                Flow {
                    width: left.width
                    spacing: 8

                    StyledText {
                        objectName: "callout-row-name"
                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.bodyStrong
                        forcedColor: "#FFD6E4F5"
                        text: root.row.title || ""
                    }
                    Repeater {
                        model: root.row.tags || []

                        Item {
                            id: tagSlot

                            required property var modelData

                            implicitWidth: tagSlot.modelData.info ? hint.implicitWidth : tag.implicitWidth
                            implicitHeight: tag.implicitHeight

                            InfoHint {
                                id: hint

                                anchors.verticalCenter: parent.verticalCenter
                                visible: tagSlot.modelData.info
                                text: tagSlot.modelData.label
                            }
                            SettingsTag {
                                id: tag

                                objectName: "callout-row-tag"
                                visible: !tagSlot.modelData.info
                                Accessible.role: Accessible.StaticText
                                Accessible.name: tagSlot.modelData.label
                                label: tagSlot.modelData.label
                                outlineColor: tagSlot.modelData.amber ? "#FFF5C542" : "#29FFFFFF"
                            }
                        }
                    }
                }
                Flow {
                    objectName: "callout-row-sentence"
                    visible: root.row.kind === "smart"
                    width: left.width
                    spacing: 4

                    StyledText {
                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.small
                        text: root.row.sentenceLead || ""
                    }
                    CalloutCutValueBox {
                        objectName: "callout-row-threshold"
                        visible: root.row.thresholdEditable === true
                        enabled: root.live
                        text: root.row.thresholdText || ""
                        action: () => root.controller.editThreshold(root.row.ruleId)
                    }
                    StyledText {
                        visible: root.row.thresholdEditable !== true
                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.number
                        text: root.row.thresholdText || ""
                    }
                    StyledText {
                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.small
                        text: "and stays there for"
                    }
                    CalloutCutValueBox {
                        objectName: "callout-row-hold"
                        visible: root.row.holdEditable === true
                        enabled: root.live
                        text: root.row.holdText || ""
                        action: () => root.controller.editHold(root.row.ruleId)
                    }
                    StyledText {
                        visible: root.row.holdEditable !== true
                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.number
                        text: root.row.holdText || ""
                    }
                }
                Row {
                    objectName: "callout-row-phrase"
                    width: left.width

                    StyledText {
                        width: Math.min(implicitWidth, left.width - meta.implicitWidth)
                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.body
                        forcedColor: "#FF8FA6C4"
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        font.italic: true
                        text: "\u201C" + (root.row.words || "") + "\u201D"
                    }
                    StyledText {
                        id: meta

                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.body
                        forcedColor: "#FF8FA6C4"
                        maximumLineCount: 1
                        text: root.row.meta || ""
                    }
                }
            }
            Row {
                id: actions

                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                CalloutTextButton {
                    objectName: "callout-row-edit"
                    visible: root.row.showEdit === true
                    enabled: root.live
                    text: "Edit"
                    action: root.live ? () => root.controller.reword(root.row.ruleId) : null
                }
                // Stays usable while saving: hearing the words changes nothing.
                CalloutPreviewButton {
                    anchors.verticalCenter: parent.verticalCenter
                    compact: true
                    text: root.row.words || ""
                }
                CalloutTimeStepper {
                    visible: root.row.showStepper === true
                    valueText: root.row.stepperValue || ""
                    minusEnabled: root.row.minusEnabled === true
                    plusEnabled: root.row.plusEnabled === true
                    valueEnabled: root.live
                    minusAction: () => root.controller.nudge(root.row.ruleId, -15)
                    plusAction: () => root.controller.nudge(root.row.ruleId, 15)
                    tapAction: () => root.controller.pickTime(root.row.ruleId)
                }
                CalloutTextButton {
                    objectName: "callout-row-reset"
                    visible: root.row.showReset === true
                    enabled: root.live
                    text: "Reset"
                    action: root.live ? () => root.controller.reset(root.row.ruleId) : null
                }
                ThemeSwitch {
                    objectName: "callout-row-switch"
                    visible: root.row.showSwitch === true
                    enabled: root.live
                    checkable: false
                    checked: root.row.on === true
                    Accessible.name: root.row.title || ""
                    Accessible.checkable: true
                    Accessible.checked: root.row.on === true
                    onClicked: root.controller.toggle(root.row.ruleId, !root.row.on)
                }
            }
        }
    }
}
