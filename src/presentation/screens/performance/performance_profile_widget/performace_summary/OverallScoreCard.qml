pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The overall score out of 10: a counting-up figure, the band it falls in
// with its meter, how many matches it averages and, when asked, the
// improvement tag. It has no size of its own and lays itself out in the box
// its parent gives it: compact below 420 px wide, short below 180 px high.
Item {
    id: root

    property real score: 0
    property int matches: 0
    property string deltaText
    property var deltaPositive: undefined
    property bool showDelta: false

    readonly property bool compact: OverallScoreRules.isCompact(root.width)
    readonly property bool isShort: OverallScoreRules.isShort(root.height)
    readonly property int bandTone: OverallScoreRules.bandTone(root.score)
    readonly property color bandColor: PerfTone.color(root.bandTone)
    readonly property string bandText: OverallScoreRules.bandText(root.score)
    readonly property string captionText: OverallScoreRules.captionText(root.matches)
    readonly property bool deltaShown: root.showDelta && root.deltaPositive !== undefined && root.deltaPositive !== null
    // The least height the content needs; a parent may size the card from it.
    readonly property real minimumHeight: 32 + topRow.height + heroRow.height + meterBlock.height
                                          + (root.deltaShown ? deltaRow.height : 0)

    clip: true

    Rectangle {
        anchors.fill: parent
        color: "#FF0A111B"
        radius: 2
    }

    // Underneath: the mark cut by the card's right edge.
    Item {
        id: watermarkColumn

        readonly property real size: OverallScoreRules.watermarkSizeFor(root.compact, root.height)

        x: root.width + 0.308 * watermarkColumn.size - watermarkColumn.width
        width: 0.88 * watermarkColumn.size
        height: root.height

        QuorvalisMark {
            objectName: "score-watermark"
            anchors.verticalCenter: parent.verticalCenter
            size: watermarkColumn.size
            color: "#FFC5DCFF"
            opacity: 0.06
        }
    }

    // On top: four rows spread from the top padding to the bottom one.
    Item {
        id: content

        readonly property var rows: root.deltaShown ? [topRow, heroRow, meterBlock, deltaRow] : [topRow, heroRow, meterBlock]
        readonly property real used: topRow.height + heroRow.height + meterBlock.height
                                     + (root.deltaShown ? deltaRow.height : 0)
        readonly property real gap: Math.max(0, (content.height - content.used) / (content.rows.length - 1))

        x: 20
        y: 16
        width: Math.max(0, root.width - 40)
        height: Math.max(0, root.height - 32)

        Item {
            id: topRow

            width: content.width
            height: Math.max(eyebrow.implicitHeight, matchCount.visible ? matchCount.implicitHeight : 0)

            StyledText {
                id: eyebrow

                objectName: "score-eyebrow"
                width: Math.max(0, topRow.width - (matchCount.visible ? matchCount.width + 12 : 0))
                text: "QUORVALIS SCORE"
                textStyle: DsType.eyebrow("#FF3D8BFF")
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            StyledText {
                id: matchCount

                objectName: "score-matches"
                x: topRow.width - matchCount.width
                visible: root.matches > 0
                text: root.matches + " MATCHES"
                textStyle: {
                    const style = DsType.eyebrow();
                    style.tabular = true;
                    return style;
                }
                wrapMode: Text.NoWrap
                maximumLineCount: 1
            }
        }

        Item {
            id: heroRow

            readonly property real naturalWidth: mark.width + 10 + number.implicitWidth + 6 + outOf.implicitWidth
            readonly property real fit: heroRow.naturalWidth > content.width && heroRow.naturalWidth > 0
                                        ? content.width / heroRow.naturalWidth : 1
            readonly property real textBaseline: OverallScoreRules.baselineOf(number.textStyle)

            y: topRow.height + content.gap
            width: content.width
            height: Math.max(mark.height, number.implicitHeight)

            Item {
                scale: heroRow.fit
                transformOrigin: Item.Left
                width: heroRow.naturalWidth
                height: heroRow.height

                QuorvalisMark {
                    id: mark

                    anchors.verticalCenter: parent.verticalCenter
                    size: root.compact ? 24 : 28
                    color: "#FFC5DCFF"
                }
                CountUpText {
                    id: number

                    objectName: "score-number"
                    x: mark.width + 10
                    y: (heroRow.height - number.implicitHeight) / 2
                    value: root.score
                    decimals: 2
                    duration: 600
                    textStyle: root.compact ? DsType.score : DsType.scoreDisplay
                }
                StyledText {
                    id: outOf

                    x: number.x + number.implicitWidth + 6
                    y: number.y + heroRow.textBaseline - OverallScoreRules.baselineOf(outOf.textStyle)
                    text: "/ 10"
                    // Tabular figures draw in the style's own colour.
                    textStyle: DsType.smallTabular.withColor("#FF7088A8")
                    wrapMode: Text.NoWrap
                }
            }
        }

        Column {
            id: meterBlock

            readonly property bool stacked: OverallScoreRules.captionStacks(root.compact, root.isShort, content.width,
                                                                           root.captionText, root.bandText)

            y: heroRow.y + heroRow.height + content.gap
            width: content.width
            spacing: 6

            PerfMeter {
                objectName: "score-meter"
                width: meterBlock.width
                value: root.score / 10
                color: root.bandColor
                barHeight: 4
                ticks: [0, 0.5, 1]
            }
            Item {
                width: meterBlock.width
                height: meterBlock.stacked ? caption.implicitHeight + 4 + band.implicitHeight
                                           : Math.max(caption.implicitHeight, band.implicitHeight)

                StyledText {
                    id: caption

                    objectName: "score-caption"
                    width: meterBlock.stacked ? Math.min(caption.implicitWidth, meterBlock.width)
                                              : Math.max(0, meterBlock.width - 8 - band.implicitWidth)
                    y: meterBlock.stacked ? 0 : (parent.height - caption.implicitHeight) / 2
                    text: root.captionText
                    textStyle: DsType.small
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                StyledText {
                    id: band

                    objectName: "score-band"
                    x: meterBlock.stacked ? 0 : meterBlock.width - band.implicitWidth
                    y: meterBlock.stacked ? caption.implicitHeight + 4 : (parent.height - band.implicitHeight) / 2
                    text: root.bandText
                    textStyle: DsType.eyebrow(root.bandColor)
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                }
            }
        }

        Item {
            id: deltaRow

            readonly property real fit: tag.implicitWidth > content.width && tag.implicitWidth > 0
                                        ? content.width / tag.implicitWidth : 1

            visible: root.deltaShown
            y: content.height - deltaRow.height
            width: content.width
            height: tag.implicitHeight

            ScoreDeltaTag {
                id: tag

                objectName: "score-delta-tag"
                width: tag.implicitWidth
                height: tag.implicitHeight
                scale: deltaRow.fit
                transformOrigin: Item.Left
                delta: root.deltaText
                positive: root.deltaPositive === true
            }
        }
    }
}
