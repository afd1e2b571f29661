pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Starter callouts": the template library. A tapped row answers its
// index; "Close" and a dismissal answer nothing.
SettingsDialog {
    id: dialog

    // {"title", "description", "tag"} per template.
    property var templates: []

    objectName: "callout-template-library"
    title: "Starter callouts"
    body: "Proven reminders you can adopt in one tap. Timed ones open the editor so you can tweak them first; smart ones are added right away and can be edited under Conditional rules."
    content: Column {
        Repeater {
            model: dialog.templates

            Column {
                id: entry

                required property var modelData
                required property int index

                width: dialog.availableWidth

                SettingsHairline {
                    visible: entry.index > 0
                    width: entry.width
                }
                Item {
                    objectName: "callout-template-" + entry.index
                    width: entry.width
                    height: texts.implicitHeight + 20
                    Accessible.role: Accessible.Button
                    Accessible.name: entry.modelData.title
                    Accessible.onPressAction: dialog.finish(entry.index)

                    Column {
                        id: texts

                        y: 10
                        width: parent.width - tag.width - 12
                        spacing: 2

                        StyledText {
                            width: parent.width
                            textStyle: AppTextStyles.body
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            text: entry.modelData.title
                        }
                        StyledText {
                            width: parent.width
                            textStyle: AppTextStyles.small
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            text: entry.modelData.description
                        }
                    }
                    SettingsTag {
                        id: tag

                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        label: entry.modelData.tag
                    }
                    TapHandler {
                        onTapped: dialog.finish(entry.index)
                    }
                }
            }
        }
    }
    actions: [
        CustomButton {
            variant: ButtonStyles.Text
            objectName: "callout-template-library.close"
            text: "Close"
            action: () => dialog.finish(undefined)
        }
    ]
}
