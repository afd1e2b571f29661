pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The goals tab's parts on the page background: the header in each launch
// state ("header"), goal cards side by side and stacked with comfort heroes,
// try-next heroes, meta picks standing in and focus areas ("cards"), the
// custom role grid ("grid"), and a card fed hostile values ("hostile").
Rectangle {
    id: sheet

    property string scene: "cards"

    color: AppColors.background
    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    Component.onCompleted: {
        const scenes = { header: header, cards: cards, grid: grid, hostile: hostile };
        scenes[sheet.scene].createObject(sheet);
    }

    readonly property var carryCard: ({
        roleKey: "carry", title: "Carry suggestions", iconPath: "assets/icons/Carry.svg",
        heroes: [{ heroId: 1, gamesPlayed: 12, winRate: 49.5 }, { heroId: 8, gamesPlayed: 9, winRate: 61 },
                 { heroId: 99, gamesPlayed: 2, winRate: 0 }, { heroId: 100, gamesPlayed: 1, winRate: 100 }],
        metaLoaded: true, metaByRole: { carry: ["1", "8", "18", "44"] },
        focusAreas: ["Improve gpm_efficiency \u2014 ward more. Keep lanes pushed.", "Keep 3.5 kills per game"],
        areasLoading: false, totalMatchesAvailable: 60
    })
    readonly property var midCard: ({
        roleKey: "mid", title: "Mid suggestions", iconPath: "assets/icons/mid-white.svg", heroes: [],
        metaLoaded: true, metaByRole: { mid: ["74", "11", "17", "13", "39"] }, focusAreas: [],
        areasLoading: true, totalMatchesAvailable: 3
    })

    Component {
        id: header

        Column {
            x: 24
            y: 24
            width: sheet.width - 48
            spacing: 32

            Repeater {
                model: [{ label: "Launch Game", on: true }, { label: "Launching...", on: false },
                        { label: "Launched", on: false }, { label: "Launch failed", on: true }]

                delegate: GoalsHeader {
                    required property var modelData
                    required property int index

                    objectName: "header." + index
                    width: parent.width
                    label: modelData.label
                    action: modelData.on ? () => {} : null
                }
            }
        }
    }

    Component {
        id: cards

        Column {
            x: 24
            y: 24
            width: sheet.width - 48
            spacing: 24

            Row {
                width: parent.width
                spacing: 24

                GoalSettingCard {
                    objectName: "card.carry"
                    width: (parent.width - 24) / 2
                    card: sheet.carryCard
                }
                GoalSettingCard {
                    objectName: "card.mid"
                    width: (parent.width - 24) / 2
                    card: sheet.midCard
                }
            }
            GoalSettingCard {
                objectName: "card.stacked"
                width: Math.min(parent.width, 560)
                card: ({ roleKey: "offlane", title: "Offlane suggestions", iconPath: "assets/icons/offlane-white.svg",
                         heroes: [], metaLoaded: false, metaByRole: {}, focusAreas: [], areasLoading: false,
                         totalMatchesAvailable: 0 })
            }
        }
    }

    Component {
        id: grid

        CustomGoalSetting {
            objectName: "grid"
            x: 24
            y: 24
            width: sheet.width - 48
        }
    }

    Component {
        id: hostile

        GoalSettingCard {
            objectName: "card.hostile"
            x: 24
            y: 24
            width: sheet.width - 48
            card: ({ roleKey: "soft_support", title: "x".repeat(10000), iconPath: "../settings",
                     heroes: [{ heroId: 1, gamesPlayed: 4611686018427387904, winRate: 1e300 },
                              { heroId: -5, gamesPlayed: -1, winRate: -1e300 }],
                     metaLoaded: true, metaByRole: { soft_support: ["../settings", "1/2", "9".repeat(400)] },
                     focusAreas: ["w".repeat(10000), "/".repeat(1000) + " - " + "<b>not bold</b>"],
                     areasLoading: false, totalMatchesAvailable: 4611686018427387904 })
        }
    }
}
