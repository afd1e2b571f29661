pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "/login": signs in with Steam through the external browser. The page
// under the logo-only bar is the sign-in panel, the restricted notice, or
// empty once signed in (the after-sign-in navigation takes over).
Rectangle {
    id: root

    objectName: "loginScreen"
    color: AppColors.background

    readonly property SignInFlow flow: SignInFlow {}

    // The Steam button takes the keyboard first: Space or Enter signs in.
    Timer {
        interval: 0
        running: true
        onTriggered: steamButton.button.forceActiveFocus()
    }

    SignInAppBar {
        id: bar

        width: root.width
        height: implicitHeight
    }

    Item {
        id: page

        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        EmptyState {
            objectName: "login.restricted"
            anchors.fill: parent
            visible: root.flow.restricted
            title: "Not enough ranked games yet"
            message: "You need to play at least 100 hours of Dota 2 ranked matches before Quorvalis can generate your performance profile."
            actionLabel: "Back to sign in"
            actionable: true
            onAction: root.flow.backToSignIn()
        }

        SignInPanel {
            id: panel

            objectName: "login.panel"
            anchors.fill: parent
            visible: !root.flow.authenticated && !root.flow.restricted

            HeaderBand {
                width: panel.columnWidth
                title: "Sign in"
                subtitle: "Quorvalis reads your public Dota 2 match data to build your analysis."
                leading: SignInWordmark {}
                seenKey: "sign-in.steam.header"
                alignment: Qt.AlignLeft
            }
            Item {
                width: 1
                height: 32
            }
            RevealGroup {
                width: panel.columnWidth
                seenKey: "sign-in.steam.actions"
                stagger: 40
                maxStaggered: 8
                startDelay: 120
                rise: 12
                duration: 320

                Column {
                    objectName: "sign-in.actions"
                    width: panel.columnWidth

                    // The face (logo and label) is drawn over the button
                    // rather than inside it, so the button keeps its own
                    // fixed size.
                    Item {
                        width: panel.columnWidth
                        height: steamButton.height

                        CustomButton {
                            id: steamButton

                            objectName: "sign-in-steam-button"
                            buttonWidth: panel.columnWidth
                            variant: ButtonStyles.Filled
                            size: ButtonStyles.Large
                            text: root.flow.authenticating ? "Signing in…" : "Sign in with Steam"
                            textColor: "transparent"
                            action: root.flow.authenticating ? null : () => root.flow.signInWithSteam()
                        }
                        Row {
                            anchors.centerIn: steamButton
                            spacing: 12
                            opacity: steamButton.actionable ? 1 : ButtonStyles.disabledOpacity

                            Image {
                                objectName: "sign-in-steam-logo"
                                visible: !root.flow.authenticating
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20
                                height: 20
                                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/steam-seeklogo.png"
                                sourceSize.width: 40
                                sourceSize.height: 40
                                smooth: true
                            }
                            StyledText {
                                objectName: "sign-in-steam-label"
                                anchors.verticalCenter: parent.verticalCenter
                                text: steamButton.text
                                textStyle: AppTextStyles.controlAt(1)
                                forcedColor: AppColors.background
                            }
                        }
                    }
                    Item {
                        visible: root.flow.authenticating
                        width: 1
                        height: 8
                    }
                    CustomButton {
                        objectName: "sign-in-cancel"
                        visible: root.flow.authenticating
                        buttonWidth: panel.columnWidth
                        variant: ButtonStyles.Text
                        size: ButtonStyles.Medium
                        text: "Cancel"
                        action: () => root.flow.cancelSignIn()
                    }
                    SwapContent {
                        objectName: "sign-in-error-area"
                        width: panel.columnWidth
                        key: root.flow.inError ? root.flow.errorText : ""
                        content: root.flow.inError ? errorColumn : null
                    }
                }
                Column {
                    width: panel.columnWidth

                    Item {
                        width: 1
                        height: 24
                    }
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: AppColors.hairline
                    }
                    Item {
                        width: 1
                        height: 16
                    }
                }
                Item {
                    width: panel.columnWidth
                    height: joinRow.height

                    Row {
                        id: joinRow

                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 4

                        StyledText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "New to Steam?"
                            textStyle: DsType.small
                        }
                        CustomButton {
                            objectName: "sign-in-create-steam-account"
                            anchors.verticalCenter: parent.verticalCenter
                            variant: ButtonStyles.Text
                            size: ButtonStyles.Small
                            text: "Create a Steam account"
                            textColor: AppColors.accent
                            action: () => root.flow.createSteamAccount()
                        }
                    }
                }
                Item {
                    width: panel.columnWidth
                    height: manualLink.height + 4

                    CustomButton {
                        id: manualLink

                        objectName: "sign-in-manual-auth-link"
                        y: 4
                        anchors.horizontalCenter: parent.horizontalCenter
                        variant: ButtonStyles.Text
                        size: ButtonStyles.Small
                        text: "Sign in with an API token instead"
                        action: () => root.flow.openManualAuth()
                    }
                }
            }
        }
    }

    Component {
        id: errorColumn

        Column {
            objectName: "sign-in-error"
            width: panel.columnWidth
            topPadding: 12

            StyledText {
                objectName: "steam-sign-in-error"
                width: parent.width
                wrapMode: Text.WordWrap
                text: root.flow.errorText
                textStyle: DsType.small
                forcedColor: AppColors.negative
            }
            Item {
                visible: root.flow.hasLink
                width: 1
                height: 4
            }
            Row {
                visible: root.flow.hasLink
                spacing: 8

                CustomButton {
                    objectName: "sign-in-copy-link"
                    anchors.verticalCenter: parent.verticalCenter
                    variant: ButtonStyles.Text
                    size: ButtonStyles.Small
                    text: "Copy link"
                    textColor: AppColors.accent
                    action: () => root.flow.copyLink()
                }
                StyledText {
                    objectName: "sign-in-link-copied"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.flow.linkCopied
                    text: "Link copied. Paste it into your browser."
                    textStyle: DsType.small
                }
            }
        }
    }
}
