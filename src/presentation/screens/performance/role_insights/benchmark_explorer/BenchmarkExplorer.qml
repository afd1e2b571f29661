pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The modal window of hero benchmarks over the profile. Place one where the
// role card can reach it and call open() with the panel's request: the
// player picks a role with the chips and a hero from the quick pick, and
// sees the typical values of their bracket for each tracked stat.
Item {
    id: root

    readonly property BenchmarkExplorerController controller: controller
    readonly property bool showing: modal.opened

    function open(request) {
        controller.open(request);
        modal.open();
    }

    function close() {
        modal.close();
    }

    BenchmarkExplorerController {
        id: controller
    }

    SweepRelay {
        id: roleRelay
    }

    Connections {
        target: controller

        function onSelectionChanged() {
            roleRelay.select(controller.roleIndex);
        }
    }

    T.Popup {
        id: modal

        readonly property size panel: controller.panelSizeFor(Qt.size(parent ? parent.width : 0,
                                                                       parent ? parent.height : 0))
        readonly property real enterShift: 12

        objectName: "benchmark-explorer"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        modal: true
        focus: true
        dim: true
        padding: 0
        width: modal.panel.width
        height: modal.panel.height
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        onAboutToHide: controller.close()

        T.Overlay.modal: Rectangle {
            objectName: "benchmark-explorer-barrier"
            color: "#C704080E"
            Accessible.role: Accessible.Button
            Accessible.name: "Close benchmarks"
        }

        enter: Transition {
            NumberAnimation {
                property: "opacity"
                from: 0
                to: 1
                duration: MotionEnvironment.reduced ? 0 : 220
            }
            NumberAnimation {
                target: shift
                property: "y"
                from: modal.enterShift
                to: 0
                duration: MotionEnvironment.reduced ? 0 : 220
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
            }
        }
        exit: Transition {
            NumberAnimation {
                property: "opacity"
                from: 1
                to: 0
                duration: MotionEnvironment.reduced ? 0 : 220
            }
        }

        background: null

        Item {
            id: shift

            width: parent.width
            height: parent.height

            Rectangle {
                id: surface

                objectName: "benchmark-explorer-panel"
                anchors.fill: parent
                color: "#FF070D16"
                border.width: 1
                border.color: "#14FFFFFF"
                radius: 2
                clip: true

                Column {
                    id: sections

                    width: parent.width

                    // Header.
                    Item {
                        width: parent.width
                        height: header.implicitHeight + 40

                        Column {
                            id: header

                            x: 24
                            y: 20
                            width: parent.width - 48 - 28 - 16
                            spacing: 6

                            PerfEyebrow {
                                objectName: "explorer-eyebrow"
                                width: parent.width
                                text: controller.headerEyebrow
                            }
                            StyledText {
                                width: parent.width
                                text: "Find the benchmark for your hero"
                                textStyle: PerfType.headline
                                wrapMode: Text.Wrap
                            }
                            StyledText {
                                objectName: "explorer-bracket-note"
                                visible: controller.bracketNote.length > 0
                                width: Math.min(parent.width, 560)
                                text: controller.bracketNote
                                textStyle: PerfType.body
                                wrapMode: Text.Wrap
                            }
                        }
                        RiCloseButton {
                            objectName: "explorer-close"
                            anchors.right: parent.right
                            anchors.rightMargin: 24
                            y: 20
                            onActivated: modal.close()
                        }
                    }
                    PerfHairline {}

                    // Quick pick.
                    Item {
                        visible: controller.hasBracket
                        width: parent.width
                        height: visible ? quickPick.implicitHeight + 32 : 0

                        Column {
                            id: quickPick

                            x: 24
                            y: 16
                            width: parent.width - 48
                            spacing: 10

                            Item {
                                width: parent.width
                                height: quickEyebrow.implicitHeight

                                PerfEyebrow {
                                    id: quickEyebrow

                                    width: parent.width - quickHint.implicitWidth - 16
                                    text: controller.quickPickEyebrow
                                }
                                StyledText {
                                    id: quickHint

                                    anchors.right: parent.right
                                    text: controller.quickPickHint
                                    textStyle: AppTextStyles.small
                                    forcedColor: AppColors.textMuted
                                }
                            }
                            SwapContent {
                                width: parent.width
                                height: implicitHeight
                                // A new window on the same role may have heroes now.
                                key: controller.roleIndex + ":" + controller.roleHasHeroes
                                rise: 8
                                content: controller.roleHasHeroes ? heroRow : noHeroes
                            }
                        }
                    }
                    PerfHairline {
                        visible: controller.hasBracket
                    }

                    // Selectors.
                    Item {
                        visible: controller.hasBracket
                        width: parent.width
                        height: visible ? Math.max(heroSelector.implicitHeight, roleSelector.implicitHeight) + 32 : 0

                        Column {
                            id: heroSelector

                            x: 24
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 16
                            width: parent.width - 48 - roleSelector.width - 16
                            spacing: 6

                            PerfEyebrow {
                                text: "HERO"
                            }
                            StyledText {
                                objectName: "explorer-selected-hero"
                                width: parent.width
                                text: controller.selectedHeroName
                                textStyle: PerfType.bodyStrong
                                wrapMode: Text.NoWrap
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                        }
                        Column {
                            id: roleSelector

                            anchors.right: parent.right
                            anchors.rightMargin: 24
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 16
                            spacing: 6

                            PerfEyebrow {
                                text: "ROLE"
                            }
                            Row {
                                spacing: 6

                                Repeater {
                                    model: controller.roleChips

                                    PerfChip {
                                        id: chip

                                        required property string modelData
                                        required property int index

                                        objectName: "explorer-role-" + chip.index
                                        label: chip.modelData
                                        chipHeight: 32
                                        selected: chip.index === controller.roleIndex
                                        relay: roleRelay
                                        slotIndex: chip.index
                                        sweepDirection: roleRelay.edgeFor(chip.selected)
                                        onTapped: controller.setRole(chip.index)
                                    }
                                }
                            }
                        }
                    }
                    PerfHairline {
                        visible: controller.hasBracket
                    }
                }

                Flickable {
                    id: results

                    objectName: "explorer-results"
                    y: sections.height
                    width: parent.width
                    height: Math.max(0, parent.height - sections.height)
                    clip: true
                    contentWidth: width
                    contentHeight: Math.max(height, swap.implicitHeight)
                    boundsBehavior: Flickable.StopAtBounds

                    SwapContent {
                        id: swap

                        width: results.width
                        height: implicitHeight
                        key: controller.resultsKey
                        rise: 8
                        alignment: Qt.AlignTop | Qt.AlignHCenter
                        content: controller.resultsState === "unranked" ? unranked
                               : controller.resultsState === "loading" ? loader
                               : controller.resultsState === "data" ? dataView
                               : emptyView
                    }
                }
            }
        }
    }

    Component {
        id: noHeroes

        StyledText {
            text: "Pick a role you have played, or choose a hero below."
            textStyle: PerfType.body
        }
    }

    Component {
        id: heroRow

        Row {
            id: row

            readonly property var cards: controller.heroCards

            width: quickPick.width
            spacing: 8

            Repeater {
                model: row.cards

                Reveal {
                    id: cardReveal

                    required property var modelData
                    required property int index

                    delay: Math.min(cardReveal.index, 8) * 40
                    animate: cardReveal.index < 8
                    width: (row.width - 4 * 8) / 5
                    height: card.implicitHeight

                    RiHeroCard {
                        id: card

                        objectName: "explorer-hero-" + cardReveal.modelData.heroId
                        width: cardReveal.width
                        height: card.implicitHeight
                        heroName: cardReveal.modelData.name
                        iconUrl: cardReveal.modelData.iconUrl
                        gamesText: cardReveal.modelData.gamesText
                        winsText: cardReveal.modelData.winsText
                        selected: cardReveal.modelData.selected
                        onActivated: controller.setHero(cardReveal.modelData.heroId)
                    }
                }
            }
        }
    }

    Component {
        id: loader

        Item {
            objectName: "explorer-loading"
            width: results.width
            implicitHeight: mark.implicitHeight + 96

            MarkLoader {
                id: mark

                anchors.horizontalCenter: parent.horizontalCenter
                y: 48
                size: 40
                label: "Loading benchmarks…"
            }
        }
    }

    Component {
        id: emptyView

        EmptyState {
            objectName: "explorer-empty"
            width: results.width
            title: controller.emptyTitle
            message: controller.emptyBody
        }
    }

    Component {
        id: unranked

        Item {
            objectName: "explorer-unranked"
            width: results.width
            implicitHeight: notice.implicitHeight + 96

            Column {
                id: notice

                anchors.horizontalCenter: parent.horizontalCenter
                y: 48
                width: Math.min(430, parent.width - 48)
                spacing: 10

                StyledText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Rank not recognized"
                    textStyle: PerfType.title
                }
                StyledText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Benchmarks are the median of a single rank bracket. Your profile reports a rank this version doesn't recognize, so there is no bracket to compare against."
                    textStyle: PerfType.body
                }
                StyledText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "This usually resolves on the next profile refresh. Your mini goals continue to track in the meantime."
                    textStyle: PerfType.body
                    forcedColor: AppColors.textMuted
                }
            }
        }
    }

    Component {
        id: dataView

        Column {
            id: dataColumn

            readonly property real gridWidth: Math.max(0, results.width - 48)
            readonly property var grid: controller.gridFor(dataColumn.gridWidth)

            objectName: "explorer-data"
            x: 24
            width: dataColumn.gridWidth
            topPadding: 20
            bottomPadding: 24
            spacing: 14

            Row {
                spacing: 10

                StyledText {
                    objectName: "explorer-data-eyebrow"
                    anchors.baseline: total.baseline
                    text: controller.dataEyebrow
                    textStyle: PerfType.eyebrow
                    wrapMode: Text.NoWrap
                    maximumLineCount: 1
                }
                StyledText {
                    id: total

                    objectName: "explorer-total-games"
                    visible: controller.totalGamesText.length > 0
                    text: controller.totalGamesText
                    textStyle: PerfType.number
                    forcedColor: "#FF8FA6C4"
                }
                StyledText {
                    anchors.baseline: total.baseline
                    visible: controller.totalGamesText.length > 0
                    text: "games in your bracket"
                    textStyle: AppTextStyles.small
                }
            }
            Flow {
                width: dataColumn.width
                spacing: 20

                RiLegendChip {
                    text: "Typical result at your rank"

                    RiLegendLinePainter {
                        objectName: "explorer-legend-typical"
                        width: 24
                        height: 10
                        color: "#FFC5DCFF"
                        dashes: 1
                    }
                }
                RiLegendChip {
                    text: "Low, mid and high bands"

                    RiLegendLinePainter {
                        objectName: "explorer-legend-bands"
                        width: 24
                        height: 10
                        color: "#FF7088A8"
                        dashes: 3
                    }
                }
                RiLegendChip {
                    text: "Your match gets a mini goal here"

                    PerfTag {
                        text: "Goal"
                        tone: PerfTone.signal
                    }
                }
            }
            EmptyState {
                objectName: "explorer-no-tracked"
                visible: controller.tiles.length === 0
                width: dataColumn.width
                title: controller.emptyTitle
                message: controller.emptyBody
            }
            Grid {
                objectName: "explorer-grid"
                visible: controller.tiles.length > 0
                columns: dataColumn.grid.columns
                spacing: 8

                Repeater {
                    model: controller.tiles

                    Reveal {
                        id: tileReveal

                        required property var modelData
                        required property int index

                        delay: Math.min(tileReveal.index, 8) * 40
                        animate: tileReveal.index < 8
                        width: dataColumn.grid.tileWidth
                        height: 190

                        RiStatTile {
                            objectName: "explorer-tile-" + tileReveal.modelData.key
                            width: tileReveal.width
                            height: 190
                            categoryLabel: tileReveal.modelData.categoryLabel
                            goal: tileReveal.modelData.goal
                            statName: tileReveal.modelData.statName
                            value: tileReveal.modelData.value
                            caption: tileReveal.modelData.caption
                            bandEyebrow: tileReveal.modelData.bandEyebrow
                            bandText: tileReveal.modelData.bandText
                        }
                    }
                }
            }
            StyledText {
                width: Math.min(dataColumn.width, 560)
                wrapMode: Text.Wrap
                text: "The big number is the bar most of this hero's games are judged against. The bands show how that bar shifts from a slow game to a snowballing one, lowest to highest."
                textStyle: AppTextStyles.small
                forcedColor: AppColors.textMuted
            }
        }
    }
}
