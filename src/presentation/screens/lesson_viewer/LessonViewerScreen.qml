pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "/lesson/<match id>": one match's lane lesson in an embedded web view,
// with the loading overlay, the error and runtime panels, the coming-soon
// dialog for replay links, and the way back to the match's analysis.
Rectangle {
    id: screen

    required property string matchId
    property string viewerUrl: ""
    // The application's interface zoom, which the page does not take: it is
    // laid out at the real size of the area under the title bar.
    property real zoom: 1

    readonly property LessonViewerController controller: LessonViewerController {
        matchId: screen.matchId
        viewerUrl: screen.viewerUrl
    }

    objectName: "lessonViewerScreen"
    color: AppColors.background

    Component.onDestruction: screen.controller.dispose()

    // After the first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: screen.controller.start()
    }

    Item {
        id: realSize

        objectName: "lesson.realSize"
        width: screen.width * screen.zoom
        height: screen.height * screen.zoom
        scale: 1 / screen.zoom
        transformOrigin: Item.TopLeft

        // A new link or generation is a new web view. The engine's QML
        // module loads with the first lesson.
        Loader {
            id: webLoader

            objectName: "lesson.webLoader"
            anchors.fill: parent
            active: screen.controller.webViewShown
            property string key: ""

            function reload() {
                const key = screen.controller.webViewShown ? screen.controller.viewKey : "";
                if (key === webLoader.key)
                    return;
                webLoader.key = key;
                if (key === "") {
                    webLoader.source = "";
                    return;
                }
                webLoader.setSource("LessonWebView.qml", {
                    controller: screen.controller,
                    initialUrl: screen.controller.currentUrl
                });
            }

            Connections {
                target: screen.controller

                function onChanged() {
                    webLoader.reload();
                }
            }
        }
    }

    // Error panel.
    Rectangle {
        objectName: "lesson.errorPanel"
        anchors.fill: parent
        visible: screen.controller.hasError
        color: AppColors.background

        Column {
            anchors.centerIn: parent
            width: Math.min(520, parent.width - 2 * AppDimensions.spaceXl)
            spacing: AppDimensions.spaceMd

            TintedSvg {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 34
                height: 34
                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/wifi-off.svg"
                color: AppColors.textMuted
            }

            StyledText {
                objectName: "lesson.errorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screen.controller.errorText
                textStyle: DsType.body
            }

            StyledText {
                objectName: "lesson.expiredHint"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: screen.controller.currentUrl !== ""
                text: qsTr("The link may have expired. Retry to fetch a fresh one.")
                textStyle: DsType.small
            }

            CustomButton {
                objectName: "lesson.retry"
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTr("Retry")
                action: function () { screen.controller.retry(); }
            }
        }
    }

    // Runtime panel.
    Rectangle {
        objectName: "lesson.runtimePanel"
        anchors.fill: parent
        visible: screen.controller.runtimeFailed
        color: AppColors.background

        Column {
            anchors.centerIn: parent
            width: Math.min(460, parent.width - 2 * AppDimensions.spaceXl)
            spacing: AppDimensions.spaceMd

            StyledText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screen.controller.runtimeText
                textStyle: DsType.body
            }

            QuorvalisLoader {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: screen.controller.installing
                size: 64
            }

            CustomButton {
                objectName: "lesson.runtimeAction"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !screen.controller.installing
                text: screen.controller.runtimeMissing ? qsTr("Install and open the review") : qsTr("Try again")
                action: function () {
                    if (screen.controller.runtimeMissing)
                        screen.controller.installWebViewRuntime();
                    else
                        screen.controller.retryWebView();
                }
            }

            StyledText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                visible: screen.controller.installError !== ""
                text: screen.controller.installError
                textStyle: DsType.small
                forcedColor: AppColors.negative
            }
        }
    }

    ViewerLoadingOverlay {
        anchors.fill: parent
        visible: screen.controller.overlayShown
        progress: screen.controller.progress
    }

    PressableTap {
        id: back

        objectName: "lesson.back"
        x: 12
        y: 10
        width: backRow.implicitWidth + 2 * AppDimensions.spaceMd
        height: 30
        cutWidth: 4
        cutHeight: 7
        Accessible.name: "BACK TO PGA"
        onTapped: screen.controller.goBack()

        CutEdgeBox {
            anchors.fill: parent

            Row {
                id: backRow

                anchors.centerIn: parent
                spacing: AppDimensions.spaceXs

                TintedSvg {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow-back.svg"
                    color: back.states.hovered || back.activeFocus ? AppColors.textPrimary : AppColors.textBody
                }

                StyledText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("BACK TO PGA")
                    textStyle: AppTextStyles.chip
                }
            }
        }
    }

    CustomDialog {
        id: comingSoon

        objectName: "lesson.comingSoon"
        title: qsTr("Full match replay")
        text: qsTr("Coming soon. You'll be able to rewatch\nthe whole match right here.")
        onClosed: screen.controller.closeComingSoon()
        actions: [
            CustomButton {
                objectName: "lesson.comingSoon.gotIt"
                text: qsTr("Got it")
                action: function () { comingSoon.finish(true); }
            }
        ]
    }

    Connections {
        target: screen.controller

        function onChanged() {
            if (screen.controller.comingSoonOpen && !comingSoon.opened)
                comingSoon.open();
        }
    }
}
