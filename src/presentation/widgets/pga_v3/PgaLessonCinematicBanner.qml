pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A ready lesson: the route over the map with its first moments, and the
// whole strip one click target that opens the lesson fullscreen.
PgaLessonMapPanel {
    id: root

    required property PgaLessonBannerModel model

    signal openRequested(string viewerUrl)

    hovered: hover.hovered
    overlay: Item {
        id: overlayItem

        anchors.fill: parent

        PgaLessonRoutePainter {
            objectName: "lessonRoute"
            anchors.fill: parent
            ratio: Screen.devicePixelRatio
        }
        Repeater {
            model: root.model.moments

            PgaLessonTag {
                required property var modelData
                required property int index
                readonly property point at: root.model.momentPosition(index, overlayItem.width, overlayItem.height)

                objectName: "lessonMoment" + index
                x: at.x
                y: at.y
                figure: modelData.time
                text: modelData.label
                danger: modelData.danger
            }
        }
    }

    HoverIntent {
        id: hover

        item: root
    }

    Column {
        id: column

        objectName: "lessonCinematicColumn"
        x: 28
        width: Math.max(0, Math.min(620, root.width - 56))
        anchors.verticalCenter: parent.verticalCenter

        Row {
            spacing: 6

            PgaLessonTag {
                objectName: "lessonNewTag"
                text: "NEW \u00b7 REPLAY"
            }
            PgaLessonTag {
                objectName: "lessonWindowTag"
                text: root.model.windowTag
            }
        }
        Item {
            width: 1
            height: 12
        }
        StyledText {
            objectName: "lessonCinematicHeadline"
            width: column.width
            text: "See your laning the way the coach saw it."
            textStyle: AppTextStyles.headline
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item {
            width: 1
            height: 8
        }
        StyledText {
            objectName: "lessonCinematicBody"
            width: Math.min(480, column.width)
            text: root.model.cinematicBody
            textStyle: AppTextStyles.body
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item {
            width: 1
            height: 14
        }
        Row {
            spacing: 16

            CustomButton {
                objectName: "lessonSeeReview"
                text: "See review"
                action: () => root.openRequested(root.model.viewerUrl)
            }
            Row {
                height: 24
                anchors.verticalCenter: parent.verticalCenter

                StyledText {
                    objectName: "lessonCount"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.countText + " "
                    textStyle: PgaV3TextStyles.number(AppColors.textMuted)
                }
                StyledText {
                    objectName: "lessonCountWord"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.countWord
                    textStyle: AppTextStyles.eyebrow
                }
            }
        }
    }

    // The whole strip takes every press, the button's included.
    MouseArea {
        objectName: "lessonOpenArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: hover.setHovered(true)
        onExited: hover.setHovered(false)
        onClicked: root.openRequested(root.model.viewerUrl)
    }
}
