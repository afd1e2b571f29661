pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quorvalis.Ui

// "/end-user-license-agreement": the terms, the privacy policy and the
// optional telemetry choice. A player with a consent record on the server
// passes through behind the loader; Continue records the consent first.
Rectangle {
    id: root

    objectName: "eulaScreen"
    color: AppColors.background

    // Reads the route's "isReconsent" itself.
    readonly property ConsentFlow flow: ConsentFlow {}

    // After the first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: root.flow.start()
    }

    MarkLoader {
        objectName: "eula.checking"
        anchors.centerIn: parent
        visible: root.flow.checking
        size: 40
    }

    Flickable {
        id: scroller

        objectName: "eula.form"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        visible: !root.flow.checking
        // The first box takes the keyboard: Space ticks, Tab moves on.
        onVisibleChanged: {
            if (visible)
                termsRow.takeFocus();
        }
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
            width: Math.min(520, scroller.width)

            HeaderBand {
                width: column.width
                eyebrow: "Terms and consent"
                title: root.flow.reconsentMode ? "We've updated our terms" : "Before we get started"
                subtitle: root.flow.reconsentMode ? "Review and accept the updated documents to keep using Quorvalis."
                                                  : "Review and accept these to start using Quorvalis."
                leading: QuorvalisMark {
                    size: 32
                    color: AppColors.textPrimary
                }
                seenKey: "eula.header"
                alignment: Qt.AlignLeft
            }
            Item {
                width: 1
                height: 32
            }
            RevealGroup {
                width: column.width
                seenKey: "eula.rows"
                stagger: 40
                maxStaggered: 8
                startDelay: 120
                rise: 12
                duration: 320

                CheckRow {
                    id: termsRow

                    objectName: "eula.terms"
                    width: column.width
                    leadText: "I agree to the "
                    linkText: "Terms of Use"
                    required: true
                    checked: root.flow.termsTicked
                    onToggled: value => root.flow.termsTicked = value
                    onLinkClicked: root.flow.openTermsOfUse()
                }
                CheckRow {
                    objectName: "eula.privacy"
                    width: column.width
                    leadText: "I have read the "
                    linkText: "Privacy Policy"
                    required: true
                    checked: root.flow.privacyTicked
                    onToggled: value => root.flow.privacyTicked = value
                    onLinkClicked: root.flow.openPrivacyPolicy()
                }
                CheckRow {
                    objectName: "eula.telemetry"
                    width: column.width
                    leadText: "I consent to telemetry to help improve Quorvalis"
                    last: true
                    checked: root.flow.telemetryTicked
                    onToggled: value => root.flow.telemetryTicked = value
                }
                Item {
                    width: column.width
                    height: 32
                }
                CustomButton {
                    objectName: "eula.continue"
                    buttonWidth: column.width
                    variant: ButtonStyles.Filled
                    size: ButtonStyles.Large
                    text: root.flow.saving ? "Saving…" : "Continue"
                    action: root.flow.canContinue ? () => root.flow.continueClicked() : null
                }
                // The failure line and the note move together under the button.
                Column {
                    width: column.width

                    SwapContent {
                        objectName: "eula.failureArea"
                        width: column.width
                        key: root.flow.recordFailed
                        content: root.flow.recordFailed ? failureLine : null
                    }
                    Item {
                        width: column.width
                        height: 24
                    }
                    StyledText {
                        width: column.width
                        wrapMode: Text.WordWrap
                        text: "You can update your telemetry preference anytime in Settings."
                        textStyle: DsType.small
                    }
                }
            }
        }
    }

    Component {
        id: failureLine

        Item {
            width: column.width
            implicitHeight: failure.implicitHeight + 12

            StyledText {
                id: failure

                objectName: "eula-record-error"
                y: 12
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Your consent was not saved. Check your connection and select Continue again."
                textStyle: DsType.small
                forcedColor: AppColors.negative
            }
        }
    }

    // One consent row: the box, the label (with a link run when given), a
    // hairline above and, for the last row, below.
    component CheckRow: Item {
        id: row

        property string leadText
        property string linkText
        property bool required: false
        property bool last: false
        property bool checked: false

        signal toggled(bool value)
        signal linkClicked

        function takeFocus() {
            box.forceActiveFocus();
        }

        implicitHeight: Math.max(48, label.implicitHeight + 24)
        Accessible.role: Accessible.CheckBox
        Accessible.name: row.required ? "Required" : "Optional"
        Accessible.checked: row.checked

        Rectangle {
            width: parent.width
            height: 1
            color: AppColors.hairline
        }
        Rectangle {
            visible: row.last
            y: parent.height - 1
            width: parent.width
            height: 1
            color: AppColors.hairline
        }

        T.CheckBox {
            id: box

            objectName: row.objectName + ".box"
            anchors.verticalCenter: parent.verticalCenter
            checked: row.checked
            onToggled: row.toggled(box.checked)
            // Only the keyboard gives it focus, so the ring means the keyboard.
            focusPolicy: Qt.TabFocus
            implicitWidth: 18
            implicitHeight: 18
            padding: 0
            indicator: Rectangle {
                width: 18
                height: 18
                radius: 2
                color: box.checked ? AppColors.accent : "transparent"
                border.width: box.checked ? 0 : 1.5
                border.color: AppColors.outline

                Rectangle {
                    objectName: row.objectName + ".box.focus"
                    anchors.fill: parent
                    anchors.margins: -3
                    visible: box.activeFocus
                    radius: 4
                    color: "transparent"
                    border.width: 2
                    border.color: AppColors.accent
                }

                Text {
                    anchors.centerIn: parent
                    visible: box.checked
                    text: "✓"
                    color: AppColors.onAccent
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            contentItem: Item {}
        }

        Text {
            id: label

            objectName: row.objectName + ".label"
            anchors.left: box.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            wrapMode: Text.WordWrap
            textFormat: row.linkText.length > 0 ? Text.StyledText : Text.PlainText
            font: DsType.body.font
            color: AppColors.textPrimary
            linkColor: AppColors.accent
            text: row.linkText.length > 0
                  ? row.leadText + "<a href=\"open\"><u>" + row.linkText + "</u></a>"
                  : row.leadText
            onLinkActivated: row.linkClicked()

            HoverHandler {
                cursorShape: label.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }

        // The link's stop for the keyboard, after its box: Enter or Space
        // opens it, and the ring goes round the label that carries it.
        Item {
            id: linkStop

            objectName: row.objectName + ".link"
            x: label.x
            y: label.y + (label.height - label.contentHeight) / 2
            width: label.contentWidth
            height: label.contentHeight
            visible: row.linkText.length > 0
            activeFocusOnTab: visible
            Accessible.role: Accessible.Link
            Accessible.name: row.linkText
            Accessible.onPressAction: row.linkClicked()
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true;
                    if (!event.isAutoRepeat)
                        row.linkClicked();
                }
            }

            Rectangle {
                objectName: row.objectName + ".link.focus"
                anchors.fill: parent
                anchors.margins: -3
                visible: linkStop.activeFocus
                radius: 2
                color: "transparent"
                border.width: 2
                border.color: AppColors.accent
            }
        }
    }
}
