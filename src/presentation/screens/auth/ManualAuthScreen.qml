pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import QtQuick.Templates as T
import Quorvalis.Ui

// "/manual-auth": signs in with a typed Steam ID and API token. Shows the
// loading view while the sign-up check runs (or a browser sign-in still
// waits), the restricted notice, or the form; failures arrive as a toast.
Rectangle {
    id: root

    objectName: "manualAuthScreen"
    color: AppColors.background

    readonly property SignInFlow flow: SignInFlow {
        onToastRequested: text => toast.show(text)
    }
    // The form's sizes follow the screen's body width.
    readonly property bool wide: root.width >= 1200
    readonly property real containerWidth: (root.wide ? 600 : 750) * AppScale.widthFactor
    readonly property real innerWidth: (root.wide ? 437 : 550) * AppScale.widthFactor
    readonly property real contentWidth: (root.wide ? 305 : 400) * AppScale.widthFactor
    readonly property real hf: AppScale.heightFactor
    // Colours of this screen only: the restricted notice, the form's glass
    // and the toast's text.
    readonly property color restrictedRed: "#EF4444"
    readonly property color glass: "#0D595D63"
    readonly property color toastText: "#475569"

    // The Steam ID field takes the keyboard first: the form starts there.
    Timer {
        interval: 0
        running: true
        onTriggered: steamId.forceActiveFocus()
    }

    function submit() {
        steamId.touched = true;
        token.touched = true;
        root.flow.submitManual(steamId.text, token.text);
    }

    LoadingWidget {
        objectName: "manualAuth.loading"
        anchors.fill: parent
        visible: !root.flow.authenticated && root.flow.waiting
    }

    Item {
        objectName: "manualAuth.form"
        anchors.fill: parent
        visible: !root.flow.authenticated && !root.flow.waiting

        Image {
            anchors.fill: parent
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/images/Background Image.png"
            fillMode: Image.PreserveAspectCrop
        }

        AnimatedBorder {
            objectName: "manualAuth.border"
            anchors.centerIn: parent
            width: root.containerWidth
            height: 503 * root.hf
            strokeWidth: 2
            radius: 2
            period: 4000

            Rectangle {
                objectName: "manualAuth.container"
                anchors.fill: parent
                color: root.glass
                radius: 2

                Item {
                    objectName: "manualAuth.inner"
                    anchors.centerIn: parent
                    width: root.innerWidth
                    height: parent.height - 48 * root.hf

                    Column {
                        objectName: "manualAuth.restricted"
                        visible: root.flow.restricted
                        anchors.verticalCenter: parent.verticalCenter
                        x: 128 * AppScale.widthFactor
                        width: Math.max(0, parent.width - 256 * AppScale.widthFactor)

                        Item {
                            width: 1
                            height: 16 * root.hf
                        }
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: "You need to play at least 100 hours of Dota 2 ranked matches before Quorvalis can generate your performance profile."
                            color: root.restrictedRed
                            font.family: AppTheme.bodyText.font.family
                            font.pixelSize: 14 * AppScale.textFactor
                        }
                        Item {
                            width: 1
                            height: 48 * root.hf
                        }
                        CustomButton {
                            objectName: "manualAuth.backToSignIn"
                            anchors.horizontalCenter: parent.horizontalCenter
                            variant: ButtonStyles.Filled
                            size: ButtonStyles.Medium
                            borderRadius: 10
                            text: "Back to sign in"
                            textStyle: AppTextStyles.buttonLarge
                            action: () => {
                                steamId.clear();
                                token.clear();
                                steamId.touched = false;
                                token.touched = false;
                                root.flow.backToSignIn();
                            }
                        }
                    }

                    Column {
                        objectName: "manualAuth.fields"
                        visible: !root.flow.restricted
                        anchors.centerIn: parent
                        width: root.contentWidth

                        StyledText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "Sign in"
                            textStyle: AppTextStyles.emptyStateTitle
                        }
                        Item {
                            width: 1
                            height: 16 * root.hf
                        }
                        StyledText {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: "Enter your Steam ID and API token."
                            textStyle: AppTextStyles.selectRoleText
                            forcedColor: AppColors.textSecondary
                        }
                        Item {
                            width: 1
                            height: 24 * root.hf
                        }
                        FormField {
                            id: steamId

                            objectName: "manualAuth.steamId"
                            width: parent.width
                            placeholderText: "Steam ID"
                            problem: root.flow.steamIdError(steamId.text)
                        }
                        Item {
                            width: 1
                            height: 20 * root.hf
                        }
                        FormField {
                            id: token

                            objectName: "manualAuth.token"
                            width: parent.width
                            placeholderText: "API Token"
                            echoMode: TextInput.Password
                            problem: root.flow.apiTokenError(token.text)
                        }
                        Item {
                            width: 1
                            height: 48 * root.hf
                        }
                        Item {
                            width: root.contentWidth
                            height: signIn.height

                            CustomButton {
                                id: signIn

                                objectName: "manualAuth.signIn"
                                buttonWidth: root.contentWidth
                                variant: ButtonStyles.Filled
                                size: ButtonStyles.Medium
                                borderRadius: 10
                                text: "Sign in"
                                textStyle: AppTextStyles.buttonLarge
                                // The spinner takes the label's place.
                                textColor: root.flow.authenticating ? "transparent" : undefined
                                action: root.flow.authenticating ? null : () => root.submit()
                            }
                            Spinner {
                                objectName: "manualAuth.spinner"
                                anchors.centerIn: signIn
                                visible: root.flow.authenticating
                            }
                        }
                        Item {
                            width: 1
                            height: 16 * root.hf
                        }
                        Item {
                            width: parent.width
                            height: steamLink.height

                            CustomButton {
                                id: steamLink

                                objectName: "manual-auth-steam-link"
                                anchors.horizontalCenter: parent.horizontalCenter
                                variant: ButtonStyles.Text
                                size: ButtonStyles.Small
                                text: "Sign in with Steam instead"
                                action: () => root.flow.openLogin()
                            }
                        }
                    }
                }
            }
        }
    }

    // The floating notice of a failed sign-in: white, 3 s on screen, in over
    // 500 ms and out over 700 ms; a new text replaces the one showing.
    Rectangle {
        id: toast

        objectName: "manualAuth.toast"
        property string text: ""

        function show(value) {
            toast.text = value;
            fade.stop();
            fade.to = 1;
            fade.duration = 500;
            fade.start();
            hold.restart();
        }

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(root.width - 48, toastLabel.implicitWidth + 32)
        height: toastLabel.implicitHeight + 24
        radius: 4
        color: "white"
        opacity: 0
        visible: opacity > 0
        z: 10

        StyledText {
            id: toastLabel

            objectName: "manualAuth.toastText"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, root.width - 80)
            wrapMode: Text.WordWrap
            text: toast.text
            textStyle: AppTextStyles.sessionHeadingSubTitle
            forcedColor: root.toastText
        }
        NumberAnimation {
            id: fade

            target: toast
            property: "opacity"
        }
        Timer {
            id: hold

            interval: 3000
            onTriggered: {
                fade.stop();
                fade.to = 0;
                fade.duration = 700;
                fade.start();
            }
        }
    }

    // A text input outlined with round corners; its check shows once the
    // player has typed in it or tried to submit.
    component FormField: T.TextField {
        id: field

        property string problem: ""
        property bool touched: false
        readonly property bool showsProblem: field.touched && field.problem.length > 0

        implicitHeight: 48
        // The text template is not a Tab stop of its own.
        activeFocusOnTab: true
        leftPadding: 16
        rightPadding: 16
        color: AppColors.textPrimary
        placeholderTextColor: AppColors.textMuted
        selectionColor: AppColors.accent
        selectedTextColor: AppColors.onAccent
        font: AppTheme.bodyText.font
        verticalAlignment: TextInput.AlignVCenter
        onTextEdited: field.touched = true
        onAccepted: root.submit()

        background: Rectangle {
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: field.showsProblem ? AppColors.negative : field.activeFocus ? AppColors.accent : AppColors.outline
        }

        // The templates draw no hint of their own.
        Text {
            x: field.leftPadding
            anchors.verticalCenter: parent.verticalCenter
            visible: field.length === 0 && field.preeditText.length === 0
            text: field.placeholderText
            font: field.font
            color: field.placeholderTextColor
        }
        StyledText {
            objectName: field.objectName + ".error"
            visible: field.showsProblem
            y: field.height + 4
            text: field.problem
            textStyle: DsType.small
            forcedColor: AppColors.negative
        }
    }

    // A ring with a gap, turning while shown in the foreground.
    component Spinner: Item {
        id: spin

        implicitWidth: 20
        implicitHeight: 20

        Shape {
            anchors.fill: parent
            antialiasing: true

            ShapePath {
                strokeColor: AppColors.background
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap

                PathAngleArc {
                    centerX: spin.width / 2
                    centerY: spin.height / 2
                    radiusX: spin.width / 2 - 1
                    radiusY: spin.height / 2 - 1
                    startAngle: 0
                    sweepAngle: 270
                }
            }
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spin.visible && MotionEnvironment.foreground && MotionEnvironment.tickersEnabled && !MotionEnvironment.reduced
        }
    }
}
