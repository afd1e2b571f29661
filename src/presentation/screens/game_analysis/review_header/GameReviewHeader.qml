pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The review header of the game analysis page: six figures over all
// analysed matches and the most played role and hero, beside the profile's
// overall score card. The six stand in one row on a desktop window with
// room for them, else in two rows of three; below the mobile breakpoint the
// card moves under them. No state of its own.
//
// Inputs, all plain data and all optional:
//   stats            the answer's "stats" as a map with its keys
//                    (total_games, games_with_quorvalis, win_rate, avg_kda,
//                    avg_gpm, avg_xpm, most_played_role, most_played_hero
//                    with hero_id and hero_name); null when no answer is
//                    held: every figure shows the missing mark.
//   score            the profile's overall coaching score (0 when absent).
//   analysedMatches  the profile overview's total_matches_analyzed.
//   deltaText        the profile's improvement as a text.
//   deltaPositive    true for an improvement, false for a decline,
//                    undefined for no change.
//   hidden           the profile metrics' hidden flag: no delta tag.
// Width from the parent; the height is its own (implicitHeight).
Item {
    id: root

    property var stats: null
    property real score: 0
    property int analysedMatches: 0
    property string deltaText
    property var deltaPositive: undefined
    property bool hidden: false

    readonly property alias summary: headerData
    // Breakpoints of the window (logical widths inside the scaled layout).
    readonly property bool wide: AppScale.windowSize.width >= 600
    readonly property bool isDesktop: AppScale.windowSize.width >= 1200
    readonly property real gap: 24 * AppScale.widthFactor
    readonly property real bandWidth: headerData.bandWidth(root.width, root.wide, root.gap)
    readonly property bool oneRow: headerData.oneRow(root.isDesktop, root.bandWidth, AppTextStyles.numberLg.pixelSize)
    readonly property real cardMinimumHeight: 148
    readonly property real rowHeight: Math.max(band.naturalHeight, root.cardMinimumHeight)

    implicitHeight: root.wide ? root.rowHeight : band.naturalHeight + root.gap + 220

    GameReviewHeaderData {
        id: headerData

        stats: root.stats
    }

    // Line heights of the two styles, so every tile of a row is as tall as
    // the tallest without measuring the tiles themselves.
    StyledText {
        id: eyebrowProbe

        visible: false
        text: "A"
        textStyle: AppTextStyles.eyebrow
    }
    StyledText {
        id: numberProbe

        visible: false
        text: "0"
        textStyle: AppTextStyles.numberLg
    }
    StyledText {
        id: titleProbe

        visible: false
        text: "A"
        textStyle: AppTextStyles.title
    }

    component Divider: Rectangle {
        color: AppColors.hairline
    }

    // Three parts with muted slashes, or the text as it came; one line,
    // scaled down (never up) to the tile, from the left.
    component KdaFigureView: Item {
        id: kda

        readonly property bool split: headerData.kdaParts.length === 3
        readonly property real natural: kda.split ? parts.implicitWidth : whole.implicitWidth
        readonly property real fit: kda.natural > kda.width && kda.natural > 0 ? kda.width / kda.natural : 1

        objectName: "ga-header-kda"
        height: numberProbe.implicitHeight
        clip: true

        Row {
            id: parts

            visible: kda.split
            scale: kda.fit
            transformOrigin: Item.Left
            anchors.verticalCenter: parent.verticalCenter

            Repeater {
                model: kda.split ? 5 : 0

                delegate: StyledText {
                    required property int index

                    text: index % 2 === 1 ? "/" : headerData.kdaParts[index / 2]
                    textFormat: Text.PlainText
                    textStyle: AppTextStyles.numberLg
                    forcedColor: index % 2 === 1 ? AppColors.textMuted : undefined
                    wrapMode: Text.NoWrap
                }
            }
        }
        StyledText {
            id: whole

            objectName: "ga-header-kda-whole"
            visible: !kda.split
            scale: kda.fit
            transformOrigin: Item.Left
            anchors.verticalCenter: parent.verticalCenter
            text: headerData.kdaWhole
            textFormat: Text.PlainText
            textStyle: AppTextStyles.numberLg
            wrapMode: Text.NoWrap
        }
    }

    component Tile: Item {
        id: tile

        property var tileData: ({})

        objectName: tile.tileData.key ?? ""
        clip: true

        Column {
            x: 16 * AppScale.widthFactor
            width: Math.max(0, tile.width - 2 * x)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            StyledText {
                width: parent.width
                text: String(tile.tileData.title ?? "").toUpperCase()
                textStyle: AppTextStyles.eyebrow
                forcedColor: AppColors.textMuted
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            KdaFigureView {
                visible: tile.tileData.title === "avg KDA"
                width: parent.width
            }
            StyledText {
                visible: tile.tileData.title !== "avg KDA"
                text: tile.tileData.value ?? ""
                textFormat: Text.PlainText
                textStyle: AppTextStyles.numberLg
                wrapMode: Text.NoWrap
            }
        }
    }

    // Tiles sharing the row's width by their flex factors, with faint
    // dividers between them.
    component TileRow: Item {
        id: tileRow

        property var tiles: []
        property string flexKey: "flexOneRow"
        readonly property real flexSum: {
            let sum = 0;
            for (const t of tileRow.tiles)
                sum += t[tileRow.flexKey];
            return Math.max(1, sum);
        }
        readonly property real share: Math.max(0, tileRow.width - Math.max(0, tileRow.tiles.length - 1)) / tileRow.flexSum

        height: band.tileHeight

        Row {
            Repeater {
                model: tileRow.tiles

                delegate: Row {
                    id: cell

                    required property var modelData
                    required property int index

                    Divider {
                        visible: cell.index > 0
                        width: 1
                        height: tileRow.height
                    }
                    Tile {
                        tileData: cell.modelData
                        width: cell.modelData[tileRow.flexKey] * tileRow.share
                        height: tileRow.height
                    }
                }
            }
        }
    }

    CustomContainer {
        id: band

        readonly property real tileHeight: eyebrowProbe.implicitHeight + 6 + numberProbe.implicitHeight + 28 * AppScale.heightFactor
        readonly property real mostPlayedNatural: Math.max(titleProbe.implicitHeight, 28) + 24 * AppScale.heightFactor
        readonly property int rowCount: root.oneRow ? 1 : 2
        readonly property real naturalHeight: band.rowCount * (band.tileHeight + 1) + band.mostPlayedNatural
        readonly property var tiles: headerData.tiles

        objectName: "ga-header-band"
        width: root.bandWidth
        height: root.wide ? root.rowHeight : band.naturalHeight
        horizontalPadding: 0
        verticalPadding: 0
        borderColor: AppColors.hairline

        Column {
            width: band.width

            TileRow {
                objectName: "ga-header-row-0"
                width: band.width
                tiles: root.oneRow ? band.tiles : band.tiles.slice(0, 3)
                flexKey: root.oneRow ? "flexOneRow" : "flexTwoRows"
            }
            Divider {
                width: band.width
                height: 1
            }
            TileRow {
                objectName: "ga-header-row-1"
                visible: !root.oneRow
                width: band.width
                tiles: root.oneRow ? [] : band.tiles.slice(3, 6)
                flexKey: "flexTwoRows"
            }
            Divider {
                visible: !root.oneRow
                width: band.width
                height: 1
            }
            Item {
                id: mostPlayed

                objectName: "ga-header-most-played"
                width: band.width
                // Wide: whatever is left, so the band is as tall as the card.
                height: Math.max(band.mostPlayedNatural,
                                 band.height - band.rowCount * (band.tileHeight + 1))

                Row {
                    id: mostPlayedRow

                    readonly property real free: Math.max(0, mostPlayed.width - 2 * x - eyebrow.width - dot.width
                                                          - portrait.width - 4 * spacing)

                    x: 16 * AppScale.widthFactor
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10 * AppScale.widthFactor

                    StyledText {
                        id: eyebrow

                        anchors.verticalCenter: parent.verticalCenter
                        text: "MOST PLAYED"
                        textStyle: AppTextStyles.eyebrow
                        forcedColor: AppColors.textMuted
                        wrapMode: Text.NoWrap
                    }
                    StyledText {
                        id: roleText

                        objectName: "ga-header-role"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, mostPlayedRow.free / 2)
                        text: headerData.mostPlayedRole
                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.title
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    StyledText {
                        id: dot

                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u00B7"
                        textStyle: AppTextStyles.title
                        forcedColor: AppColors.textMuted
                    }
                    Rectangle {
                        id: portrait

                        readonly property bool pictured: headerData.heroIconUrl.length > 0 && picture.status !== Image.Error

                        objectName: "ga-header-hero-portrait"
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        color: AppColors.card
                        border.width: 1
                        border.color: AppColors.outline
                        clip: true

                        Image {
                            id: picture

                            anchors.fill: parent
                            anchors.margins: 1
                            visible: portrait.pictured
                            source: headerData.heroIconUrl
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                    }
                    StyledText {
                        objectName: "ga-header-hero-name"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, mostPlayedRow.free - roleText.width)
                        text: headerData.mostPlayedHero
                        textFormat: Text.PlainText
                        textStyle: AppTextStyles.title
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }
    }

    Item {
        id: cardBox

        x: root.wide ? band.width + root.gap : 0
        y: root.wide ? 0 : band.height + root.gap
        width: root.wide ? 320 : root.width
        height: root.wide ? root.rowHeight : 220

        OverallScoreCard {
            objectName: "ga-header-score-card"
            anchors.fill: parent
            score: root.score
            matches: root.analysedMatches
            deltaText: root.deltaText
            deltaPositive: root.deltaPositive
            showDelta: !root.hidden
        }
    }
}
