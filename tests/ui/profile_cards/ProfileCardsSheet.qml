pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The profile's top cards and chips on the page background: the header
// band, the overview card with a profile and without one, score cards in
// three bands and box sizes, and chips of both heights ("main"); or the same
// cards fed hostile values ("hostile"): scores and counts beyond any game,
// and a name and summary of 100,000 characters.
Rectangle {
    id: sheet

    property string scene: "main"

    color: AppColors.background
    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    // Made in the sheet's own context (bound components refuse a Loader's).
    Component.onCompleted: (sheet.scene === "hostile" ? hostile : main).createObject(sheet)

    Component {
        id: main

        Column {
            x: 16
            y: 16
            width: sheet.width - 32
            spacing: 16

            PerformanceHeaderBand {
                objectName: "header"
                width: parent.width
            }
            ProfileOverviewCard {
                objectName: "overview-profile"
                width: parent.width
                playerName: "Night Stalker Enjoyer"
                rankInfo: 54
                lastPlayed: "7 Mar 2025"
                matchesInWindow: 23
                score: 7.4
                summary: "You win your lane more often than not; the games you lose slip away between minutes 20 and 30, when you farm alone instead of joining your team's fights."
                deltaText: "12.5%"
                deltaPositive: true
                coachLineKey: "tour_pp_ai_summary"
            }
            ProfileOverviewCard {
                objectName: "overview-none"
                width: parent.width
                playerName: "Unknown"
                summary: "Your coach is still reading your recent matches. Your performance summary appears here once they have been analysed."
            }
            Row {
                spacing: 8

                OverallScoreCard {
                    objectName: "card-399"
                    width: 400
                    height: 200
                    score: 3.99
                    matches: 23
                }
                OverallScoreCard {
                    objectName: "card-6999"
                    width: 400
                    height: 150
                    score: 6.999
                    matches: 1
                }
                OverallScoreCard {
                    objectName: "card-700"
                    width: 420
                    height: 200
                    score: 7.0
                    deltaText: "12.5%"
                    deltaPositive: false
                    showDelta: true
                }
            }
            Row {
                spacing: 16

                PerfChip {
                    objectName: "chip-36-selected"
                    label: "Quorvalis score"
                    selected: true
                    chipHeight: 36
                }
                PerfChip {
                    objectName: "chip-32-selected"
                    label: "Gpm"
                    selected: true
                    chipHeight: 32
                }
                PerfChip {
                    objectName: "chip-verdict"
                    label: "Last hits"
                    chipHeight: 36
                    verdictColor: "#FF44D37A"
                }
                PerfChip {
                    objectName: "chip-muted"
                    label: "Offlane"
                    muted: true
                    chipHeight: 40
                    trailing: Component {
                        StyledText {
                            objectName: "chip-trailing"
                            text: "12"
                            textStyle: PerfType.tagNumber
                        }
                    }
                }
            }
            Row {
                id: relayRow

                property int selectedIndex: 0

                objectName: "chip-row"
                spacing: 8
                onSelectedIndexChanged: chipRelay.select(relayRow.selectedIndex)
                Component.onCompleted: chipRelay.select(relayRow.selectedIndex)

                SweepRelay {
                    id: chipRelay

                    objectName: "chip-relay"
                }
                Repeater {
                    model: ["Score", "GPM", "XPM"]

                    PerfChip {
                        required property string modelData
                        required property int index

                        objectName: "relay-chip-" + index
                        label: modelData
                        chipHeight: 36
                        selected: relayRow.selectedIndex === index
                        relay: chipRelay
                        slotIndex: index
                        sweepDirection: chipRelay.edgeFor(selected)
                    }
                }
            }
        }
    }

    Component {
        id: hostile

        Column {
            readonly property string longText: "x".repeat(100000)

            x: 16
            y: 16
            width: sheet.width - 32
            spacing: 16

            Row {
                spacing: 8

                Repeater {
                    model: [1e300, -1e300, NaN, -0]

                    OverallScoreCard {
                        required property var modelData
                        required property int index

                        objectName: "hostile-card-" + index
                        width: 300
                        height: 190
                        score: modelData
                        matches: -2147483648
                        deltaText: "-1e+300%"
                        deltaPositive: false
                        showDelta: true
                    }
                }
            }
            ProfileOverviewCard {
                objectName: "overview-hostile"
                width: parent.width
                playerName: parent.longText
                rankInfo: 1e300
                lastPlayed: "7 Mar 2025"
                matchesInWindow: 2147483647
                score: 1e300
                summary: parent.longText
                deltaText: "1e+300%"
                deltaPositive: true
            }
        }
    }
}
