pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Beside the performance web: the role's share of the player's games and
// its win rate, its top heroes, and the run of mini goals. Given a height,
// the mini goals panel takes what the others leave.
Item {
    id: root

    // The controller's role card map (games, caption, share, win rate,
    // heroes ...).
    property var card: ({})
    property int goalsState: 0
    property var goals: []
    property string trackerTag

    signal openBenchmarks

    // A height the side column fixes (NaN leaves the card its own): the
    // mini goals panel then takes what the panels above leave.
    property real fillHeight: NaN
    readonly property var heroes: root.card.heroes || []
    readonly property real fixedTrackerHeight: Number.isFinite(root.fillHeight)
        ? root.fillHeight - sharePanel.height - (heroesPanel.visible ? heroesPanel.height + 12 : 0) - 12 : 0

    implicitWidth: 340
    implicitHeight: group.implicitHeight

    RevealGroup {
        id: group

        width: root.width
        stagger: 60
        maxStaggered: 4
        rise: 12
        duration: 320
        spacing: 12

        PerfPanel {
            id: sharePanel

            objectName: "roleCard.share"
            width: root.width
            leftInset: 14
            topInset: 14
            rightInset: 14
            bottomInset: 14

            Column {
                width: parent.width

                RiSideHeading {
                    width: parent.width
                    eyebrow: "Role share"
                    title: root.card.roleLabel || ""
                    tagText: root.card.mostPlayed ? "Most played" : ""
                }
                Item {
                    width: 1
                    height: 10
                }
                Row {
                    spacing: 7

                    StyledText {
                        id: gamesFigure

                        objectName: "roleCard.games"
                        text: String(root.card.games !== undefined ? root.card.games : 0)
                        textStyle: AppTextStyles.numberLgAt(1)
                        wrapMode: Text.NoWrap
                    }
                    Row {
                        anchors.baseline: gamesFigure.baseline
                        baselineOffset: captionPrefix.baselineOffset

                        StyledText {
                            id: captionPrefix

                            objectName: "roleCard.caption"
                            text: root.card.captionPrefix || ""
                            textStyle: AppTextStyles.smallAt(1)
                            wrapMode: Text.NoWrap
                        }
                        StyledText {
                            anchors.baseline: captionPrefix.baseline
                            text: root.card.captionNumber || ""
                            textStyle: AppTextStyles.numberAt(1)
                            font.pixelSize: 11
                            wrapMode: Text.NoWrap
                        }
                        StyledText {
                            anchors.baseline: captionPrefix.baseline
                            text: root.card.captionSuffix || ""
                            textStyle: AppTextStyles.smallAt(1)
                            wrapMode: Text.NoWrap
                        }
                    }
                }
                Item {
                    width: 1
                    height: 8
                }
                PerfMeter {
                    objectName: "roleCard.shareMeter"
                    width: parent.width
                    barHeight: 3
                    color: "#FF8FA6C4"
                    value: root.card.share || 0
                }
                Item {
                    width: 1
                    height: 14
                }
                PerfHairline {
                    width: parent.width
                }
                Item {
                    width: 1
                    height: 12
                }
                Item {
                    width: parent.width
                    height: Math.max(winEyebrow.implicitHeight, tags.implicitHeight)

                    PerfEyebrow {
                        id: winEyebrow

                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, parent.width - (tags.visible ? tags.implicitWidth + 8 : 0))
                        text: "Win rate"
                    }
                    Row {
                        id: tags

                        visible: root.card.hasWinRate === true
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4

                        PerfTag {
                            objectName: "roleCard.wins"
                            numeric: true
                            tone: PerfTone.radiant
                            text: root.card.wins + "W"
                        }
                        PerfTag {
                            objectName: "roleCard.losses"
                            numeric: true
                            tone: PerfTone.dire
                            text: root.card.losses + "L"
                        }
                    }
                }
                Item {
                    width: 1
                    height: 8
                }
                Column {
                    visible: root.card.hasWinRate === true
                    width: parent.width

                    Row {
                        spacing: 7

                        StyledText {
                            id: rateFigure

                            objectName: "roleCard.winRate"
                            text: root.card.winRateText || ""
                            textStyle: AppTextStyles.numberLgAt(1)
                            forcedColor: PerfTone.color(root.card.winRateTone || 0)
                            wrapMode: Text.NoWrap
                        }
                        StyledText {
                            anchors.baseline: rateFigure.baseline
                            text: "in this role"
                            textStyle: AppTextStyles.smallAt(1)
                            wrapMode: Text.NoWrap
                        }
                    }
                    Item {
                        width: 1
                        height: 8
                    }
                    PerfMeter {
                        objectName: "roleCard.winMeter"
                        width: parent.width
                        barHeight: 3
                        color: PerfTone.color(root.card.winRateTone || 0)
                        value: root.card.winRateFill || 0
                    }
                }
                StyledText {
                    objectName: "roleCard.noWinRate"
                    visible: root.card.hasWinRate !== true
                    width: parent.width
                    text: "Not enough games in this role yet."
                    textStyle: AppTextStyles.smallAt(1)
                    wrapMode: Text.Wrap
                }
            }
        }
        PerfPanel {
            id: heroesPanel

            objectName: "roleCard.heroes"
            visible: root.heroes.length > 0
            height: visible ? implicitHeight : 0
            width: root.width
            leftInset: 14
            topInset: 14
            rightInset: 14
            bottomInset: 14

            Column {
                id: heroesColumn

                width: parent.width

                RiSideHeading {
                    width: parent.width
                    eyebrow: "Top heroes"
                    title: "By games played"
                    tagText: (root.card.games !== undefined ? root.card.games : 0) + "G"
                    tagNumeric: true
                }
                Item {
                    width: 1
                    height: 12
                }
                Row {
                    spacing: 8

                    Repeater {
                        model: 3

                        Item {
                            id: slot

                            required property int index
                            readonly property var hero: slot.index < root.heroes.length ? root.heroes[slot.index] : null

                            objectName: "roleCard.heroSlot." + index
                            width: Math.max(0, (heroesColumn.width - 16) / 3)
                            height: tile.implicitHeight

                            Column {
                                id: tile

                                visible: slot.hero !== null
                                width: slot.width

                                Rectangle {
                                    width: parent.width
                                    height: 68
                                    radius: 2
                                    color: "#FF0F1825"
                                    border.width: 1
                                    border.color: "#14FFFFFF"
                                    clip: true

                                    Image {
                                        id: picture

                                        readonly property real cover: picture.implicitWidth > 0 && picture.implicitHeight > 0
                                            ? Math.max(parent.width / picture.implicitWidth, parent.height / picture.implicitHeight) : 1

                                        visible: picture.status === Image.Ready
                                        width: picture.implicitWidth * picture.cover
                                        height: picture.implicitHeight * picture.cover
                                        x: (parent.width - width) / 2
                                        y: (parent.height - height) * (1 - 0.35) / 2
                                        source: slot.hero ? slot.hero.icon : ""
                                        smooth: true
                                    }
                                    TintedSvg {
                                        objectName: "roleCard.heroPlaceholder"
                                        visible: picture.status !== Image.Ready
                                        anchors.centerIn: parent
                                        width: 16
                                        height: 16
                                        source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/person.svg"
                                        color: AppColors.textSecondary
                                    }
                                }
                                Item {
                                    width: 1
                                    height: 6
                                }
                                StyledText {
                                    objectName: "roleCard.heroName"
                                    width: parent.width
                                    text: slot.hero ? slot.hero.name : ""
                                    textStyle: AppTextStyles.smallAt(1)
                                    forcedColor: "#FFC5DCFF"
                                    wrapMode: Text.NoWrap
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                }
                                Item {
                                    width: 1
                                    height: 4
                                }
                                Row {
                                    spacing: 4

                                    PerfTag {
                                        numeric: true
                                        tone: PerfTone.radiant
                                        text: (slot.hero ? slot.hero.wins : 0) + "W"
                                    }
                                    PerfTag {
                                        numeric: true
                                        tone: PerfTone.dire
                                        text: (slot.hero ? slot.hero.losses : 0) + "L"
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        PerfPanel {
            id: trackerPanel

            objectName: "roleCard.goals"
            width: root.width
            height: Math.max(implicitHeight, root.fixedTrackerHeight)
            leftInset: 14
            topInset: 14
            rightInset: 14
            bottomInset: 14

            RiMiniGoalsTracker {
                width: parent.width
                goalsState: root.goalsState
                goals: root.goals
                tag: root.trackerTag
                onOpenBenchmarks: root.openBenchmarks()
            }
        }
    }
}
