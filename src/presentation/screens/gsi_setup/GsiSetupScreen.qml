pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvalis.Ui

// "/gsi-setup": puts the game-state file into the game's folder through a
// chain of dialogs that only their buttons close, with the provider's
// progress under the header. There is no way to skip it.
Rectangle {
    id: root

    objectName: "gsiSetupScreen"
    color: AppColors.background

    readonly property GsiSetupFlow flow: GsiSetupFlow {
        folderPicker: systemPicker.picker
    }

    // After the first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: root.flow.start()
    }

    SystemFolderPicker {
        id: systemPicker
    }

    Flickable {
        id: scroller

        objectName: "gsiSetup.page"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        contentWidth: width
        contentHeight: Math.max(height, column.height + 64)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            policy: scroller.contentHeight > scroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        Column {
            id: column

            x: (scroller.width - width) / 2
            y: Math.max(32, (scroller.contentHeight - height) / 2)
            width: Math.min(560, scroller.width)

            HeaderBand {
                objectName: "gsiSetup.header"
                width: column.width
                eyebrow: root.flow.headerEyebrow
                title: root.flow.headerTitle
                subtitle: root.flow.headerSubtitle
                seenKey: "gsi-setup.header"
                alignment: Qt.AlignHCenter
            }
            Item {
                width: 1
                height: 48
                visible: root.flow.busy
            }
            MarkLoader {
                objectName: "gsiSetup.loader"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.flow.busy
                size: 40
                label: root.flow.loaderLabel
            }
        }
    }

    // The one dialog of the chain: each step closes it before it runs and
    // the next opens it with its own texts, so its entrance plays each time.
    NonDismissibleDialog {
        id: dialog

        objectName: "gsiSetup.dialog"
        icon: TintedSvg {
            objectName: "gsiSetup.dialogIcon"
            width: 32
            height: 32
            source: root.flow.dialogIcon.length > 0
                    ? "qrc:/qt/qml/Quorvalis/Ui/assets/icons/" + root.flow.dialogIcon + ".svg" : ""
            color: AppColors.textBody
        }
        title: root.flow.dialogTitle
        message: root.flow.dialogMessage
        content: root.flow.showsCallout ? callout : null
        actions: root.flow.secondaryText.length > 0 ? [secondary, primary] : [primary]
        // Each step's primary action takes the keyboard when it opens.
        onOpened: primary.button.forceActiveFocus()
    }

    Connections {
        target: root.flow

        function onChanged() {
            if (!root.flow.dialogOpen)
                dialog.close();
            else if (!dialog.visible)
                dialog.open();
        }
    }

    // The dialog's parts, shown only where the dialog places them.
    Item {
        visible: false

        CustomButton {
            id: secondary

            objectName: "gsiSetup.secondary"
            variant: ButtonStyles.Text
            size: ButtonStyles.Medium
            text: root.flow.secondaryText
            action: () => root.flow.secondaryPressed()
        }
        CustomButton {
            id: primary

            objectName: "gsiSetup.primary"
            text: root.flow.primaryText
            action: () => root.flow.primaryPressed()
        }

        // What the player must still turn on in the game, beside the success.
        Rectangle {
            id: callout

            objectName: "gsiSetup.callout"
            visible: root.flow.showsCallout
            width: AppTheme.dialogWidth - 2 * AppTheme.dialogHorizontalPadding
            height: calloutColumn.height + 24
            color: AppColors.raised

            Rectangle {
                objectName: "gsiSetup.calloutEdge"
                width: 2
                height: parent.height
                color: AppColors.warning
            }
            Column {
                id: calloutColumn

                x: 14
                y: 12
                width: parent.width - 26
                spacing: 8

                StyledText {
                    width: parent.width
                    text: root.flow.calloutEyebrow.toUpperCase()
                    textStyle: DsType.eyebrow()
                    forcedColor: AppColors.warning
                }
                StyledText {
                    objectName: "gsiSetup.calloutText"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: root.flow.calloutText
                    textStyle: DsType.small
                }
            }
        }
    }
}
