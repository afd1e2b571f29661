pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// What Quorvalis sees on this PC, as selectable text to copy into a support
// request; collected again on Refresh. Nothing is uploaded from here.
Item {
    id: screen

    required property DiagnosticsReport report
    property NavigationHistory history: null

    Component.onCompleted: screen.report.collect()

    // The app bar: back when there is somewhere to go, then copy and refresh.
    Item {
        id: appBar

        objectName: "diagnostics.appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56 * AppScale.heightFactor

        PressableTap {
            id: back

            objectName: "diagnostics.back"
            visible: screen.history !== null && screen.history.canGoBack
            width: 32
            height: 32
            anchors.left: parent.left
            anchors.leftMargin: AppDimensions.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Back"
            cutWidth: 4
            cutHeight: 7
            onTapped: screen.history.goBack()

            TintedSvg {
                width: 32
                height: 32
                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow-back.svg"
                color: back.states.hovered || back.activeFocus ? AppColors.textBright : AppColors.textPrimary
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: AppDimensions.spaceLg
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppDimensions.spaceSm

            Repeater {
                model: [
                    { name: "copy", tip: "Copy to clipboard", icon: "content-copy.svg" },
                    { name: "refresh", tip: "Refresh", icon: "refresh.svg" }
                ]
                delegate: CustomHoverContainer {
                    id: action

                    required property var modelData

                    width: 32
                    height: 32
                    tooltipContent: Component {
                        StyledText {
                            text: action.modelData.tip
                            textStyle: DsType.small
                        }
                    }

                    PressableTap {
                        id: tap

                        objectName: "diagnostics." + action.modelData.name
                        anchors.fill: parent
                        enabled: action.modelData.name !== "copy" || !screen.report.collecting
                        opacity: tap.enabled ? 1 : AppTheme.disabledOpacity
                        Accessible.name: action.modelData.tip
                        cutWidth: 4
                        cutHeight: 7
                        onTapped: {
                            if (action.modelData.name === "copy")
                                screen.report.copyLogs();
                            else
                                screen.report.collect();
                        }

                        TintedSvg {
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/" + action.modelData.icon
                            color: tap.states.hovered || tap.activeFocus ? AppColors.textBright : AppColors.textPrimary
                        }
                    }
                }
            }
        }
    }

    Flickable {
        id: scroller

        objectName: "diagnostics.scroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.height + 2 * AppDimensions.spaceXl
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column

            x: AppDimensions.spaceXl
            y: AppDimensions.spaceXl
            width: scroller.width - 2 * AppDimensions.spaceXl

            HeaderBand {
                width: column.width
                title: "Diagnostics"
                eyebrow: "Troubleshooting"
                subtitle: "What Quorvalis sees on this PC. Copy it into a support request."
                seenKey: "diagnostics.header"
            }

            // The copied confirmation, in and out over 220 ms.
            Item {
                width: column.width
                height: 32 * AppScale.heightFactor

                StyledText {
                    id: confirmation

                    objectName: "diagnostics.copied"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Copied to the clipboard."
                    textStyle: DsType.small
                    opacity: screen.report.copied ? 1 : 0
                    visible: opacity > 0

                    Behavior on opacity {
                        NumberAnimation {
                            duration: MotionEnvironment.foreground ? 220 : 0
                            easing.type: MotionEnvironment.reduced ? Easing.Linear : Easing.BezierSpline
                            easing.bezierCurve: screen.report.copied ? MotionCurves.enter : MotionCurves.exitReverse
                        }
                    }
                }
            }

            Item {
                visible: screen.report.collecting
                width: column.width
                height: loader.height + 96 * AppScale.heightFactor

                MarkLoader {
                    id: loader

                    objectName: "diagnostics.loader"
                    anchors.centerIn: parent
                    label: "Collecting diagnostics"
                    size: 40
                }
            }

            Rectangle {
                objectName: "diagnostics.reportBox"
                visible: !screen.report.collecting
                width: column.width
                height: reportText.height + 2 * AppDimensions.spaceLg
                color: AppColors.surface
                border.color: AppColors.hairline
                radius: AppDimensions.radiusMd

                TextEdit {
                    id: reportText

                    objectName: "diagnostics.report"
                    x: AppDimensions.spaceLg
                    y: AppDimensions.spaceLg
                    width: parent.width - 2 * AppDimensions.spaceLg
                    text: screen.report.report
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font: AppTextStyles.code.font
                    color: AppColors.textBody
                    selectionColor: AppColors.selectedFill
                    Accessible.role: Accessible.StaticText
                    Accessible.name: screen.report.report
                }
            }
        }
    }
}
