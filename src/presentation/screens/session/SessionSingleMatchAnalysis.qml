pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One match of the session just played: the hero, the result, the match
// facts, seven stat rows against the benchmark and the coaching score once
// the match is analysed. The card waits for the analysis on its own.
CustomContainer {
    id: card

    // One entry of the page controller's matches.
    required property var matchData
    // Tour anchor of the view-full button; the first card's only.
    property string viewFullMatchKey: ""

    readonly property real windowWidth: AppScale.windowSize.width
    readonly property bool isDesktop: card.windowWidth >= 1200
    readonly property bool isTablet: card.windowWidth >= 600 && card.windowWidth < 1200
    readonly property real portraitSize: card.isDesktop ? 140 : 100
    readonly property real scoreSize: card.windowWidth >= 1600 ? 120 : card.isDesktop ? 160 : 200
    readonly property int columns: card.isTablet ? 3 : 4
    readonly property color lossRed: "#FFEF4444"
    readonly property color winGreen: "#FF489766"
    readonly property bool isLoss: card.matchData.isLoss === true

    objectName: "session_match_" + card.matchData.matchId
    alignment: Qt.AlignLeft | Qt.AlignTop
    implicitHeight: body.implicitHeight + 2 * card.verticalPadding

    SessionMatchCardController {
        id: controller

        matchId: card.matchData.matchId
    }

    Column {
        id: body

        width: card.width - 2 * card.horizontalPadding
        spacing: 16

        Item {
            width: body.width
            height: Math.max(portrait.height, facts.implicitHeight, card.scoreSize)

            HeroPortrait {
                id: portrait

                objectName: "session.portrait"
                anchors.verticalCenter: parent.verticalCenter
                iconPath: card.matchData.heroIconPath
                size: card.portraitSize
            }
            Column {
                id: facts

                anchors.left: portrait.right
                anchors.leftMargin: 16
                anchors.right: scoreBox.left
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6

                Row {
                    spacing: 10

                    StyledText {
                        objectName: "session.heroName"
                        text: card.matchData.heroName
                        textStyle: DsType.title
                    }
                    CustomBadge {
                        objectName: "session.result"
                        text: card.isLoss ? "LOSS" : "WIN"
                        borderColor: card.isLoss ? card.lossRed : card.winGreen
                        gradient: AppColors.sessionSingleMatchGradient(card.isLoss)
                    }
                }
                StyledText {
                    text: card.matchData.role
                    textStyle: DsType.body
                }
                StyledText {
                    text: card.matchData.facet
                    textStyle: DsType.body
                }
                Row {
                    spacing: 8

                    StyledText {
                        text: card.matchData.date
                        textStyle: DsType.small
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: card.matchData.date.length > 0
                        width: 4
                        height: 4
                        radius: 2
                        color: AppColors.textMuted
                    }
                    StyledText {
                        text: card.matchData.duration
                        textStyle: DsType.small
                    }
                }
            }
            Item {
                id: scoreBox

                objectName: "session.score"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: card.scoreSize
                height: card.scoreSize

                // A failed analysis has no score to show, whatever it holds.
                StyledText {
                    objectName: "session.scoreMissing"
                    anchors.centerIn: parent
                    visible: controller.failed
                    text: "\u2014"
                    textStyle: DsType.headline
                    forcedColor: card.lossRed
                }
                LoadingWidget {
                    objectName: "session.scoreLoading"
                    anchors.centerIn: parent
                    width: card.scoreSize
                    height: card.scoreSize
                    visible: !controller.failed && !controller.hasScore
                    size: card.scoreSize
                    bare: true
                }
                CustomCircularMeter {
                    objectName: "session.scoreMeter"
                    anchors.centerIn: parent
                    visible: !controller.failed && controller.hasScore
                    value: controller.hasScore ? controller.score : 0
                    size: card.scoreSize
                    fillColor: card.isLoss ? card.lossRed : card.winGreen
                }
            }
        }
        Rectangle {
            width: body.width
            height: 1
            color: AppColors.hairline
        }
        Grid {
            id: stats

            objectName: "session.stats"
            width: body.width
            columns: card.columns
            rowSpacing: 24

            Repeater {
                model: card.matchData.stats

                Item {
                    id: cell

                    required property var modelData

                    width: stats.width / card.columns
                    height: 50

                    Row {
                        id: line

                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        // The whole line shrinks to fit its cell.
                        scale: Math.min(1, cell.width / Math.max(1, line.implicitWidth))
                        transformOrigin: Item.Left

                        StyledText {
                            anchors.baseline: value.baseline
                            text: cell.modelData.label
                            textStyle: DsType.body
                        }
                        StyledText {
                            id: value

                            text: cell.modelData.value
                            textStyle: AppTextStyles.sessionSummaryTitle
                        }
                        StyledText {
                            anchors.baseline: value.baseline
                            text: cell.modelData.benchmark
                            textStyle: DsType.small
                        }
                    }
                }
            }
        }
        CustomButton {
            objectName: "session.viewFull"
            visible: !controller.failed
            width: body.width
            isFullWidth: true
            isOutlined: true
            borderRadius: 10
            text: "View Full Match Analysis"
            TourAnchor.key: card.viewFullMatchKey
            action: () => controller.viewFullAnalysis()
        }
        Rectangle {
            objectName: "session.failedNotice"
            visible: controller.failed
            width: body.width
            implicitHeight: notice.implicitHeight + 32
            height: visible ? implicitHeight : 0
            radius: 8
            color: Qt.rgba(0xEF / 255, 0x44 / 255, 0x44 / 255, 0.08)
            border.color: Qt.rgba(0xEF / 255, 0x44 / 255, 0x44 / 255, 0.35)

            Column {
                id: notice

                x: 16
                y: 16
                width: parent.width - 32
                spacing: 10

                Row {
                    spacing: 8

                    StyledText {
                        text: "\u26A0"
                        textStyle: DsType.body
                        forcedColor: card.lossRed
                    }
                    StyledText {
                        objectName: "session.failedTitle"
                        text: controller.failureTitle
                        textStyle: DsType.title
                    }
                }
                StyledText {
                    objectName: "session.failedBody"
                    width: notice.width
                    text: controller.failureBody
                    textStyle: DsType.body
                    wrapMode: Text.WordWrap
                }
                CustomButton {
                    objectName: "session.retry"
                    visible: controller.hasMatchId
                    width: notice.width
                    isFullWidth: true
                    isOutlined: true
                    borderRadius: 10
                    text: controller.retrying ? "Checking…" : "Try again"
                    action: () => controller.retry()
                }
            }
        }
    }
}
