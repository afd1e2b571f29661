pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The card under the title bar's update icon: the ready full release when
// there is one, else the code-push updater's state. It rises in, and
// close() fades it out (at once in the background) before `closed`, after
// which the opener removes it.
Item {
    id: popover

    property BinaryUpdateViewModel binaryService: UpdateViews.binary
    property CodePushViewModel updates: UpdateViews.codePush
    property bool _closing: false
    property real _exit: 1
    property var _after: null
    readonly property UpdatePopoverContent content: content

    // The card has closed: the opener removes it now.
    signal closed

    // Runs `after` (a function, optional) once the card has closed, then
    // `closed`. A close already running ignores further calls.
    function close(after) {
        if (popover._closing)
            return;
        popover._closing = true;
        popover._after = typeof after === "function" ? after : null;
        if (MotionEnvironment.foreground)
            exitFade.start();
        else
            popover._finish();
    }

    function _finish() {
        const after = popover._after;
        popover._after = null;
        if (after)
            after();
        popover.closed();
    }

    objectName: "updatePopover"
    implicitWidth: 360
    implicitHeight: reveal.implicitHeight

    UpdatePopoverContent {
        id: content

        binaryService: popover.binaryService
        updates: popover.updates
    }

    // A cancelled fade counts as finished; the window leaving the
    // foreground cuts it short.
    NumberAnimation {
        id: exitFade

        property bool done: false

        target: popover
        property: "_exit"
        to: 0
        duration: 120
        easing.type: Easing.BezierSpline
        easing.bezierCurve: MotionCurves.exit
        onStopped: {
            if (exitFade.done)
                return;
            exitFade.done = true;
            popover._finish();
        }
    }
    Connections {
        target: MotionEnvironment
        function onForegroundChanged() {
            if (!MotionEnvironment.foreground && exitFade.running)
                exitFade.stop();
        }
    }

    Reveal {
        id: reveal

        width: popover.width
        height: card.height
        delay: 0
        duration: 220
        rise: 12
        opacity: popover._exit

        Rectangle {
            id: card

            objectName: "updateCard.panel"
            width: 360
            height: column.implicitHeight + 32
            color: AppColors.card
            border.color: AppColors.hairline
            border.width: 1
            radius: 2
            enabled: !popover._closing

            // Presses on the card stay on the card.
            TapHandler {}

            Column {
                id: column

                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8

                StyledText {
                    objectName: "updateCard.eyebrow"
                    textStyle: content.card === UpdatePopoverContent.ReadyBinaryCard
                               || content.card === UpdatePopoverContent.ReadyPatchCard
                               ? DsType.eyebrow(AppColors.accent) : DsType.eyebrow()
                    text: content.eyebrow
                }
                StyledText {
                    objectName: "updateCard.message"
                    visible: content.card === UpdatePopoverContent.StatusCard
                    width: parent.width
                    wrapMode: Text.WordWrap
                    textStyle: DsType.body
                    text: content.message
                }
                StyledText {
                    objectName: "updateCard.download"
                    visible: content.card === UpdatePopoverContent.DownloadCard
                    textStyle: DsType.smallTabular
                    text: content.downloadLine
                }
                Rectangle {
                    objectName: "updateCard.downloadBar"
                    visible: content.card === UpdatePopoverContent.DownloadCard
                    width: parent.width
                    height: 4
                    radius: 2
                    color: AppColors.selectedFill

                    Rectangle {
                        objectName: "updateCard.downloadFill"
                        width: parent.width * content.percent / 100
                        height: parent.height
                        radius: 2
                        color: AppColors.accent
                    }
                }
                StyledText {
                    objectName: "updateCard.title"
                    visible: content.title !== ""
                    width: parent.width
                    wrapMode: Text.WordWrap
                    textStyle: DsType.title
                    text: content.title
                }
                StyledText {
                    objectName: "updateCard.version"
                    visible: content.title !== ""
                    textStyle: DsType.smallTabular
                    text: content.versionLine
                }
                StyledText {
                    objectName: "updateCard.note"
                    visible: content.note !== ""
                    width: parent.width
                    wrapMode: Text.WordWrap
                    textStyle: DsType.small
                    text: content.note
                }
                Item {
                    visible: content.title !== ""
                    width: parent.width
                    height: buttons.implicitHeight + 8

                    Row {
                        id: buttons

                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        spacing: 8

                        CustomButton {
                            objectName: "updateCard.later"
                            anchors.verticalCenter: parent.verticalCenter
                            variant: ButtonStyles.Text
                            size: ButtonStyles.Small
                            text: qsTr("Later")
                            action: function () {
                                popover.close(content.laterDismisses() ? () => content.dismissPatch() : null);
                            }
                        }
                        CustomButton {
                            objectName: "updateCard.restart"
                            anchors.verticalCenter: parent.verticalCenter
                            variant: ButtonStyles.Filled
                            size: ButtonStyles.Small
                            text: qsTr("Restart now")
                            action: function () {
                                popover.close();
                                content.restartNow();
                            }
                        }
                    }
                }
            }
        }
    }
}
