pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The conditional rule editor: condition sentences, the message, the roles,
// the delivery options and the timing limits. Everything lives in `draft`;
// "Save rule" closes only when the draft's save passed, answering true.
SettingsDialog {
    id: dialog

    property ConditionalRuleDraft draft: null
    // Made from their files, not inline: the dialog host builds them in a
    // context of its own, where a bound inline component may not be made.
    readonly property Component pickerDialog: Qt.createComponent("SubjectPickerDialog.qml")
    readonly property Component wheelDialog: Qt.createComponent("../builtin/MmssWheelPickerDialog.qml")

    function pickSubject(index: int) {
        const answer = DialogService.show(dialog.pickerDialog, { picker: dialog.draft.subjectPicker });
        answer.resolved.connect(value => {
            if (value && dialog.draft)
                dialog.draft.pickSubject(index, value.kind, value.key);
        });
    }

    function pickDuration(index: int, shown: string) {
        const parsed = CalloutTexts.parseMmss(shown);
        const answer = DialogService.show(dialog.wheelDialog, {
            title: "Pick a duration",
            startSeconds: parsed === null ? 0 : parsed,
            maxMinutes: 90
        });
        answer.resolved.connect(value => {
            if (typeof value === "number" && dialog.draft)
                dialog.draft.setValueText(index, CalloutTexts.formatMmss(value));
        });
    }

    objectName: "conditional-rule-dialog"
    title: dialog.draft ? dialog.draft.title : ""
    dismissValue: false
    content: Flickable {
        width: dialog.availableWidth
        // The dialog sizes its content by the implicit height.
        implicitHeight: Math.min(sections.implicitHeight, (dialog.parent ? dialog.parent.height : 800) * 0.6)
        height: implicitHeight
        contentHeight: sections.implicitHeight
        clip: true

        Column {
            id: sections

            width: parent.width
            spacing: 16

            // WHEN
            Column {
                width: sections.width
                spacing: 8

                StyledText {
                    textStyle: AppTextStyles.eyebrow
                    textFormat: Text.PlainText
                    text: "WHEN"
                }
                Repeater {
                    model: dialog.draft ? dialog.draft.conditions : []

                    Flow {
                        id: sentence

                        required property var modelData
                        required property int index

                        objectName: "condition-" + sentence.index
                        width: sections.width
                        spacing: 6

                        StyledText {
                            height: 32
                            verticalAlignment: Text.AlignVCenter
                            textStyle: AppTextStyles.body
                            textFormat: Text.PlainText
                            text: sentence.modelData.connector
                        }
                        StyledText {
                            visible: sentence.modelData.determiner !== ""
                            height: 32
                            verticalAlignment: Text.AlignVCenter
                            textStyle: AppTextStyles.body
                            textFormat: Text.PlainText
                            text: sentence.modelData.determiner
                        }
                        ConditionPill {
                            objectName: "condition-subject-" + sentence.index
                            width: Math.min(implicitWidth, sentence.width)
                            text: sentence.modelData.subject
                            onTapped: dialog.pickSubject(sentence.index)
                        }
                        ConditionPill {
                            id: phrasePill

                            objectName: "condition-phrase-" + sentence.index
                            visible: sentence.modelData.hasPhrase
                            width: Math.min(implicitWidth, sentence.width)
                            // A saved condition no phrase says is shown as saved.
                            text: sentence.modelData.raw ? sentence.modelData.rawText : sentence.modelData.phrase
                            tip: "Change condition"
                            onTapped: phraseMenu.open()

                            T.Popup {
                                id: phraseMenu

                                y: phrasePill.height
                                padding: 4
                                implicitWidth: Math.max(200, menuColumn.implicitWidth + 8)
                                implicitHeight: menuColumn.implicitHeight + 8
                                closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                                background: Rectangle {
                                    color: "#FF0F1725"
                                    border.width: 1
                                    border.color: "#29FFFFFF"
                                }
                                // The popup's size reads the column, so it is made at
                                // once rather than deferred.
                                // qmllint disable deferred-property-id
                                contentItem: Column {
                                    id: menuColumn

                                    Repeater {
                                        model: sentence.modelData.phraseMenu

                                        Item {
                                            id: entry

                                            required property string modelData
                                            required property int index

                                            width: Math.max(192, entryText.implicitWidth + 16)
                                            height: 30
                                            Accessible.role: Accessible.MenuItem
                                            Accessible.name: entry.modelData
                                            Accessible.onPressAction: entryTap.choose()

                                            StyledText {
                                                id: entryText

                                                x: 8
                                                anchors.verticalCenter: parent.verticalCenter
                                                textStyle: AppTextStyles.body
                                                textFormat: Text.PlainText
                                                text: entry.modelData
                                            }
                                            TapHandler {
                                                id: entryTap

                                                function choose() {
                                                    phraseMenu.close();
                                                    dialog.draft.choosePhrase(sentence.index, entry.index);
                                                }

                                                onTapped: entryTap.choose()
                                            }
                                        }
                                    }
                                }
                            }
                        }
                        ConditionPill {
                            objectName: "condition-duration-" + sentence.index
                            visible: !sentence.modelData.raw && sentence.modelData.valueKind === "duration"
                            clock: true
                            text: sentence.modelData.durationShown
                            onTapped: dialog.pickDuration(sentence.index, sentence.modelData.durationShown)
                        }
                        Row {
                            visible: !sentence.modelData.raw && sentence.modelData.valueKind === "number"
                            spacing: 4

                            // The sentences are made again when a subject changes,
                            // so a new subject at this place starts a fresh field.
                            SettingsField {
                                objectName: sentence.modelData.fieldKey
                                width: 72
                                keyboardKind: "number"
                                hint: sentence.modelData.placeholder
                                text: sentence.modelData.valueText
                                changeAction: text => dialog.draft.setValueText(sentence.index, text)
                            }
                            StyledText {
                                visible: sentence.modelData.unit !== ""
                                height: 36
                                verticalAlignment: Text.AlignVCenter
                                textStyle: AppTextStyles.body
                                textFormat: Text.PlainText
                                text: sentence.modelData.unit
                            }
                        }
                        Item {
                            objectName: "condition-remove-" + sentence.index
                            visible: sentence.modelData.removable
                            width: 32
                            height: 32
                            Accessible.role: Accessible.Button
                            Accessible.name: "Remove condition"
                            Accessible.onPressAction: dialog.draft.removeCondition(sentence.index)

                            CalloutIcon {
                                anchors.centerIn: parent
                                name: "close"
                                size: 16
                                color: DsType.body.color
                            }
                            TapHandler {
                                onTapped: dialog.draft.removeCondition(sentence.index)
                            }
                        }
                    }
                }
                Repeater {
                    model: dialog.draft ? dialog.draft.advisories : []

                    StyledText {
                        required property string modelData

                        width: sections.width
                        textStyle: AppTextStyles.small
                        forcedColor: "#FFF5C542"
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        text: modelData
                    }
                }
                CustomButton {
                    objectName: "condition-add"
                    visible: dialog.draft !== null && dialog.draft.canAddCondition
                    text: "And if\u2026"
                    variant: ButtonStyles.Outlined
                    size: ButtonStyles.Small
                    action: () => dialog.draft.addCondition()
                }
                SettingsHairline {
                    width: sections.width
                }
            }

            // COACH SAYS
            Column {
                width: sections.width
                spacing: 8

                StyledText {
                    textStyle: AppTextStyles.eyebrow
                    textFormat: Text.PlainText
                    text: "COACH SAYS"
                }
                SettingsField {
                    id: ruleMessage

                    objectName: "conditional-rule-message"
                    width: sections.width
                    label: "MESSAGE"
                    hint: "use your manta, it's been sitting idle"
                    maxLength: 120
                    text: dialog.draft ? dialog.draft.text : ""
                    errorText: dialog.draft ? dialog.draft.messageError : ""
                    changeAction: text => dialog.draft.text = text
                }
                CalloutPreviewButton {
                    objectName: "conditional-rule-preview"
                    anchors.right: parent.right
                    text: ruleMessage.text
                }
                SettingsHairline {
                    width: sections.width
                }
            }

            // APPLIES TO
            Column {
                width: sections.width
                spacing: 8

                StyledText {
                    textStyle: AppTextStyles.eyebrow
                    textFormat: Text.PlainText
                    text: "APPLIES TO"
                }
                CalloutRoleSelector {
                    width: sections.width
                    roles: dialog.draft ? dialog.draft.roles : []
                    changeAction: roles => dialog.draft.roles = roles
                }
                SettingsHairline {
                    width: sections.width
                }
            }

            // DELIVERY
            Column {
                width: sections.width
                visible: dialog.draft !== null && (dialog.draft.offersChime || dialog.draft.offersQuietGate)
                spacing: 8

                StyledText {
                    textStyle: AppTextStyles.eyebrow
                    textFormat: Text.PlainText
                    text: "DELIVERY"
                }

                CalloutDeliveryToggle {
                    objectName: "callout-delivery-chime"
                    width: sections.width
                    visible: dialog.draft !== null && dialog.draft.offersChime
                    title: "Play a chime first"
                    description: "The rune ping plays just before the voice."
                    value: dialog.draft ? dialog.draft.chime : false
                    changeAction: on => dialog.draft.chime = on
                }
                CalloutDeliveryToggle {
                    objectName: "callout-delivery-quiet-gate"
                    width: sections.width
                    visible: dialog.draft !== null && dialog.draft.offersQuietGate
                    title: "Wait for a calm moment"
                    description: "Holds briefly while you take damage, so it never interrupts a fight."
                    value: dialog.draft ? dialog.draft.quietGate : false
                    changeAction: on => dialog.draft.quietGate = on
                }
                SettingsHairline {
                    width: sections.width
                }
            }

            // TIMING
            Column {
                width: sections.width
                spacing: 8

                StyledText {
                    textStyle: AppTextStyles.eyebrow
                    textFormat: Text.PlainText
                    text: "TIMING"
                }
                Item {
                    objectName: "advanced-timing-header"
                    width: sections.width
                    height: 32
                    Accessible.role: Accessible.Button
                    Accessible.name: "Advanced timing"
                    Accessible.onPressAction: dialog.draft.advancedOpen = !dialog.draft.advancedOpen

                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width
                        spacing: 6


                        CalloutIcon {
                            id: timingArrow

                            anchors.verticalCenter: parent.verticalCenter
                            rotation: dialog.draft && dialog.draft.advancedOpen ? 0 : -90
                            name: "arrow_drop_down"
                            size: 16
                            color: DsType.body.color
                        }
                        StyledText {
                            id: timingTitle

                            anchors.verticalCenter: parent.verticalCenter
                            textStyle: AppTextStyles.body
                            textFormat: Text.PlainText
                            text: "Advanced timing"
                        }
                        StyledText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - timingArrow.width - timingTitle.width - 12
                            textStyle: AppTextStyles.small
                            forcedColor: "#FF8FA6C4"
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            text: dialog.draft ? dialog.draft.timingSummary : ""
                        }
                    }
                    TapHandler {
                        onTapped: dialog.draft.advancedOpen = !dialog.draft.advancedOpen
                    }
                }
                Column {
                    visible: dialog.draft !== null && dialog.draft.advancedOpen
                    width: sections.width
                    spacing: 12

                    Row {
                        width: sections.width
                        spacing: 16

                        Column {
                            spacing: 6

                            Row {
                                spacing: 6

                                StyledText {
                                    textStyle: AppTextStyles.eyebrow
                                    textFormat: Text.PlainText
                                    text: "TIMES PER MATCH"
                                }
                                InfoHint {
                                    text: "How many times this reminder can fire in a single match. Set to 1 for a one-off nudge."
                                }
                            }
                            Row {
                                spacing: 8

                                CustomButton {
                                    id: fewerButton

                                    variant: ButtonStyles.Text
                                    objectName: "times-per-match-minus"
                                    text: "Fewer times per match"
                                    customContent: CalloutIcon {
                                        name: "remove"
                                        size: 16
                                        color: fewerButton.look.foreground
                                    }
                                    action: dialog.draft && dialog.draft.timesPerMatch > 1
                                        ? () => dialog.draft.stepTimesPerMatch(-1) : null
                                }
                                StyledText {
                                    objectName: "times-per-match"
                                    anchors.verticalCenter: parent.verticalCenter
                                    textStyle: AppTextStyles.number
                                    textFormat: Text.PlainText
                                    text: dialog.draft ? String(dialog.draft.timesPerMatch) : ""
                                }
                                CustomButton {
                                    id: moreButton

                                    variant: ButtonStyles.Text
                                    objectName: "times-per-match-plus"
                                    text: "More times per match"
                                    customContent: CalloutIcon {
                                        name: "add"
                                        size: 16
                                        color: moreButton.look.foreground
                                    }
                                    action: dialog.draft && dialog.draft.timesPerMatch < 20
                                        ? () => dialog.draft.stepTimesPerMatch(1) : null
                                }
                            }
                        }
                        MmssPickerField {
                            width: 180
                            label: "Repeat gap"
                            maxMinutes: 60
                            enabled: dialog.draft !== null && dialog.draft.timesPerMatch > 1
                            info: "The shortest time before this rule can speak again while its conditions stay true. This stops the coach repeating itself. Ignored when it fires once per match."
                            note: dialog.draft && dialog.draft.timesPerMatch > 1 ? "" : "Not needed, it fires once"
                            Component.onCompleted: text = dialog.draft.rearmText
                            onTextChanged: if (dialog.draft) dialog.draft.rearmText = text
                        }
                    }
                    Row {
                        width: sections.width
                        spacing: 16

                        MmssPickerField {
                            id: holdField

                            width: (sections.width - 16) / 2
                            label: "Must stay true for"
                            maxMinutes: 10
                            info: "The condition must hold for this long, without a break, before the coach speaks. For example, health below 10% for 0:20 straight. If it recovers early, the timer starts over. At 0:00 the coach speaks right away."
                            note: "At 0:00, right away"
                            Component.onCompleted: text = dialog.draft.holdText
                            onTextChanged: if (dialog.draft && text !== dialog.draft.holdText) dialog.draft.holdText = text
                            Connections {
                                target: dialog.draft
                                function onChanged() {
                                    if (holdField.text !== dialog.draft.holdText)
                                        holdField.text = dialog.draft.holdText;
                                }
                            }
                        }
                        MmssPickerField {
                            id: notBeforeField

                            width: (sections.width - 16) / 2
                            label: "Don't fire before"
                            maxMinutes: 90
                            info: "Ignore this rule until this point on the game clock. For example, 10:00 means never before the ten minute mark. Leave at 0:00 to allow it from match start."
                            note: dialog.draft ? dialog.draft.notBeforeNote : ""
                            Component.onCompleted: text = dialog.draft.notBeforeText
                            onTextChanged: if (dialog.draft && text !== dialog.draft.notBeforeText) dialog.draft.notBeforeText = text
                            Connections {
                                target: dialog.draft
                                function onChanged() {
                                    if (notBeforeField.text !== dialog.draft.notBeforeText)
                                        notBeforeField.text = dialog.draft.notBeforeText;
                                }
                            }
                        }
                    }
                }
            }

            StyledText {
                width: sections.width
                textStyle: AppTextStyles.small
                forcedColor: "#FF8FA6C4"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                text: "Checked continuously in game. The coach speaks the moment your conditions are all true, within the limits above."
            }
            Shake {
                width: sections.width
                visible: dialog.draft !== null && dialog.draft.formError !== ""
                trigger: dialog.draft ? dialog.draft.shakeCount : 0
                distance: 8
                duration: 320

                StyledText {
                    objectName: "conditional-rule-form-error"
                    width: sections.width
                    textStyle: AppTextStyles.small
                    forcedColor: "#FFFF4D4D"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    text: dialog.draft ? dialog.draft.formError : ""
                }
            }
        }
    }
    actions: [
        CalloutTextButton {
            objectName: "conditional-rule-cancel"
            text: "Cancel"
            action: () => dialog.finish(false)
        },
        CustomButton {
            objectName: "conditional-rule-save"
            text: "Save rule"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => {
                if (dialog.draft.save())
                    dialog.finish(true);
            }
        }
    ]
}
