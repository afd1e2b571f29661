pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The warning before a timed callout is saved within seconds of others:
// the first clashes by time and name, the rest counted. "Keep overlap"
// answers true (save anyway), "Change time" false, a dismissal nothing.
SettingsDialog {
    id: dialog

    // Per listed clash: {"time", "label"}.
    property var rows: []
    property string moreLine: ""

    objectName: "callout-clash-dialog"
    title: "Times overlap"
    content: Column {
        spacing: 6

        Repeater {
            model: dialog.rows

            Row {
                id: clashRow

                required property var modelData

                objectName: "callout-clash-row"
                spacing: 0

                StyledText {
                    width: 52
                    textFormat: Text.PlainText
                    textStyle: AppTextStyles.number
                    forcedColor: "#FFF5C542"
                    text: clashRow.modelData.time
                }
                StyledText {
                    width: dialog.availableWidth - 52
                    textFormat: Text.PlainText
                    textStyle: AppTextStyles.small
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    text: clashRow.modelData.label
                }
            }
        }
        StyledText {
            objectName: "callout-clash-more"
            visible: dialog.moreLine !== ""
            textFormat: Text.PlainText
            textStyle: AppTextStyles.small
            text: dialog.moreLine
        }
    }
    actions: [
        CalloutTextButton {
            objectName: "callout-clash-dialog.keep"
            text: "Keep overlap"
            destructive: true
            size: ButtonStyles.Medium
            action: () => dialog.finish(true)
        },
        CustomButton {
            objectName: "callout-clash-dialog.change"
            text: "Change time"
            variant: ButtonStyles.Filled
            size: ButtonStyles.Small
            action: () => dialog.finish(false)
        }
    ]
}
