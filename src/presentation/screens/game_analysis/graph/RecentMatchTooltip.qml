pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// What a recent match point's tooltip shows: the hero with its role and
// side (and facet), the result, the start date and duration, the kills,
// deaths and assists with the score, and the hint that a tap opens the
// match. The chart writes every text; server texts are drawn as sent.
Item {
    id: root

    // One of the chart's targets (see MostRecentMatchesLineChart.targets).
    property var match: ({})

    readonly property real gap: 8 * AppScale.heightFactor
    readonly property real portrait: 40
    readonly property real iconSize: 16

    implicitWidth: 260
    implicitHeight: root.portrait + dateLine.implicitHeight + 1 + statsRow.height + hint.implicitHeight
                    + 4 * root.gap
    height: implicitHeight

    component PlainLine: StyledText {
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    // A picture from the tables, or the small person where there is none.
    component SmallIcon: Item {
        id: icon

        property string source

        width: root.iconSize
        height: root.iconSize

        Image {
            id: picture

            anchors.fill: parent
            source: icon.source
            fillMode: Image.PreserveAspectFit
            visible: status === Image.Ready
        }
        TintedSvg {
            anchors.fill: parent
            visible: picture.status !== Image.Ready
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/person.svg"
            color: AppColors.textSecondary
        }
    }

    component Figure: Column {
        property alias value: valueText.text
        property alias label: labelText.text

        StyledText {
            id: valueText

            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            textStyle: AppTextStyles.hoverTooltipStatsHighlight
        }
        StyledText {
            id: labelText

            anchors.horizontalCenter: parent.horizontalCenter
            textStyle: AppTextStyles.hoverTooltipStats
        }
    }

    component Slash: StyledText {
        anchors.verticalCenter: parent.verticalCenter
        text: "/"
        textStyle: AppTextStyles.hoverTooltipStats
    }

    Item {
        id: topRow

        width: root.width
        height: root.portrait

        HeroPortrait {
            id: portrait

            objectName: "recent-tooltip-portrait"
            size: root.portrait
            iconPath: root.match.heroIconUrl ?? ""
        }
        Column {
            x: portrait.width + 8
            width: Math.max(0, resultTag.x - x - 8)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Row {
                width: parent.width
                spacing: 6

                PlainLine {
                    objectName: "recent-tooltip-hero"
                    width: Math.min(implicitWidth, parent.width - root.iconSize - 6)
                    text: root.match.heroName ?? ""
                    textStyle: AppTextStyles.hoverTooltipTitle
                }
                SmallIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    source: root.match.roleIconUrl ?? ""
                }
            }
            Row {
                width: parent.width
                spacing: 6

                StyledText {
                    id: side

                    objectName: "recent-tooltip-side"
                    text: root.match.side ?? "DIRE"
                    textStyle: AppTextStyles.hoverTooltipStats
                }
                SmallIcon {
                    visible: (root.match.facet ?? "").length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    source: root.match.facetIconUrl ?? ""
                }
                PlainLine {
                    objectName: "recent-tooltip-facet"
                    visible: (root.match.facet ?? "").length > 0
                    width: Math.max(0, Math.min(implicitWidth, parent.width - side.width - root.iconSize - 12))
                    text: root.match.facet ?? ""
                    textStyle: AppTextStyles.hoverTooltipStats
                }
            }
        }
        PgaV3ResultTag {
            id: resultTag

            objectName: "recent-tooltip-result"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            won: root.match.won ?? false
            text: root.match.resultText ?? "LOSS"
        }
    }

    Item {
        id: dateRow

        y: topRow.height + root.gap
        width: root.width
        height: dateLine.implicitHeight

        PlainLine {
            id: dateLine

            objectName: "recent-tooltip-date"
            width: Math.max(0, root.width - duration.implicitWidth - 8)
            text: root.match.dateText ?? ""
            textStyle: AppTextStyles.hoverTooltipStats
        }
        PlainLine {
            id: duration

            objectName: "recent-tooltip-duration"
            anchors.right: parent.right
            width: Math.min(implicitWidth, root.width / 2)
            text: root.match.durationText ?? ""
            textStyle: AppTextStyles.hoverTooltipStats
        }
    }

    Rectangle {
        id: divider

        y: dateRow.y + dateRow.height + root.gap
        width: root.width
        height: 1
        color: AppColors.hairline
    }

    Row {
        id: statsRow

        objectName: "recent-tooltip-stats"
        y: divider.y + 1 + root.gap
        height: killsFigure.implicitHeight
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6

        Figure {
            id: killsFigure

            value: root.match.kills ?? ""
            label: "K"
        }
        Slash {}
        Figure {
            value: root.match.deaths ?? ""
            label: "D"
        }
        Slash {}
        Figure {
            value: root.match.assists ?? ""
            label: "A"
        }
        Rectangle {
            width: 1
            height: parent.height
            color: AppColors.outline
        }
        Figure {
            objectName: "recent-tooltip-score"
            value: root.match.scoreText ?? ""
            label: "SCORE"
        }
    }

    StyledText {
        id: hint

        y: statsRow.y + statsRow.height + root.gap
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Click to view details"
        textStyle: AppTextStyles.hoverTooltipStats
    }
}
