pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The lesson offer of one match: the request button and quota, the
// generation's progress, or the expiry notice, with the refused request's
// message under the actions.
PgaLessonMapPanel {
    id: root

    property LessonsProvider lessons: null
    property string matchId
    readonly property LessonRequestState state: requestState

    dim: requestState.expired

    // "40%  ·  Tracing routes", or the stage alone.
    component ProgressLine: Row {
        id: progressLine

        property string percent
        property string label

        StyledText {
            visible: progressLine.percent !== ""
            text: progressLine.percent
            textStyle: PgaV3TextStyles.number(AppColors.textPrimary)
        }
        StyledText {
            text: (progressLine.percent !== "" ? "  \u00b7  " : "") + progressLine.label
            textStyle: AppTextStyles.control.withColor(AppColors.textPrimary)
        }
    }

    LessonRequestState {
        id: requestState

        lessons: root.lessons
        matchId: root.matchId
    }

    Column {
        id: column

        objectName: "lessonRequestColumn"
        x: 28
        width: Math.max(0, root.width - 56)
        anchors.verticalCenter: parent.verticalCenter

        StyledText {
            objectName: "lessonEyebrow"
            width: column.width
            text: "LANE FARMING REVIEW \u00b7 LANING 0-10 MIN"
            textStyle: AppTextStyles.eyebrow
            elide: Text.ElideRight
        }
        Item {
            width: 1
            height: 8
        }
        StyledText {
            objectName: "lessonHeadline"
            width: column.width
            text: requestState.headline
            textStyle: AppTextStyles.headline
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item {
            visible: requestState.body !== ""
            width: 1
            height: 8
        }
        StyledText {
            objectName: "lessonBody"
            visible: requestState.body !== ""
            width: Math.min(520, column.width)
            text: requestState.body
            textStyle: AppTextStyles.body
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item {
            width: 1
            height: 14
        }
        Column {
            objectName: "lessonGenerating"
            visible: requestState.generating

            QuorvalisLoader {
                size: 54
                width: 54
                height: 54
            }
            Item {
                width: 1
                height: 8
            }
            // Cross-fades to each new percent or stage.
            Item {
                id: progress

                property string shownKey: ""
                property string shownPercent: ""
                property string shownLabel: ""

                width: Math.max(line.implicitWidth, fading.implicitWidth)
                height: line.implicitHeight

                function follow() {
                    if (requestState.generatingKey === progress.shownKey)
                        return;
                    fading.percent = progress.shownPercent;
                    fading.label = progress.shownLabel;
                    progress.shownKey = requestState.generatingKey;
                    progress.shownPercent = requestState.percentText;
                    progress.shownLabel = requestState.stageLabel;
                    crossFade.restart();
                }

                Component.onCompleted: {
                    progress.shownKey = requestState.generatingKey;
                    progress.shownPercent = requestState.percentText;
                    progress.shownLabel = requestState.stageLabel;
                }

                Connections {
                    target: requestState

                    function onChanged() {
                        progress.follow();
                    }
                }

                ParallelAnimation {
                    id: crossFade

                    NumberAnimation {
                        target: fading
                        property: "opacity"
                        from: 1
                        to: 0
                        duration: 150
                    }
                    NumberAnimation {
                        target: line
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: 150
                    }
                }

                ProgressLine {
                    id: fading

                    opacity: 0
                }
                ProgressLine {
                    id: line

                    objectName: "lessonProgressLine"
                    percent: requestState.percentText
                    label: requestState.stageLabel
                }
            }
        }
        Row {
            objectName: "lessonActions"
            spacing: 16
            visible: requestState.showsButton || requestState.quotaText !== ""

            CustomButton {
                objectName: "lessonRequestButton"
                visible: requestState.showsButton
                text: requestState.ctaLabel
                action: () => requestState.request()
            }
            StyledText {
                objectName: "lessonQuota"
                visible: requestState.quotaText !== ""
                // Tabular figures run wider than the box measured for the
                // proportional ones.
                width: implicitWidth + 12
                anchors.verticalCenter: parent.verticalCenter
                text: requestState.quotaText
                textStyle: DsType.smallTabular
            }
        }
        Item {
            visible: requestState.errorText !== ""
            width: 1
            height: 8
        }
        StyledText {
            objectName: "lessonError"
            visible: requestState.errorText !== ""
            width: column.width
            text: requestState.errorText
            textStyle: DsType.small.withColor(AppColors.negative)
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
