pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The debrief's hero panel: the header over the hero column and the score
// panel, side by side when the panel's inner width is above 1100 px and
// stacked otherwise; the key items close it. The score panel and the
// economy curves have their places here and draw nothing yet.
Rectangle {
    id: root

    property PgaDebriefController controller
    property string tourKey
    readonly property real innerWidth: Math.max(0, root.width - 48)
    readonly property bool wide: root.controller.isWide(root.innerWidth)
    readonly property real leftWidth: root.wide ? (root.innerWidth - 36) * 10 / 23 : root.innerWidth
    readonly property real rightWidth: root.wide ? (root.innerWidth - 36) * 13 / 23 : root.innerWidth

    implicitHeight: content.implicitHeight + 48
    color: AppColors.card
    radius: 2

    Column {
        id: content

        x: 24
        y: 24
        width: root.innerWidth

        // Header and hero are the tour's match summary.
        Column {
            id: marked

            objectName: "debrief-hero-block"
            width: parent.width
            TourAnchor.key: root.tourKey

            PgaDebriefHeader {
                objectName: "debrief-header"
                width: parent.width
                matchId: root.controller.matchId
                headline: root.controller.headline
                evidence: root.controller.evidence
                coachStatus: root.controller.coachStatus
            }
            Item {
                width: 1
                height: root.wide ? 26 : 24
            }
            Item {
                id: hero

                readonly property real tallest: Math.max(left.implicitHeight, right.implicitHeight)

                objectName: "debrief-hero"
                width: parent.width
                height: root.wide ? hero.tallest : left.implicitHeight + 24 + right.implicitHeight

                Column {
                    id: left

                    // Beside the score panel the three blocks spread over its
                    // height, so the column ends level with it.
                    readonly property real packed: strip.height + (strip.count > 0 ? 12 : 0) + heroStrip.height + 16
                                                   + economy.height
                    readonly property real spread: root.wide ? Math.max(0, right.implicitHeight - left.packed) / 2 : 0

                    objectName: "debrief-hero-left"
                    width: root.leftWidth

                    Row {
                        id: strip

                        readonly property int count: chips.count
                        readonly property real chipWidth: strip.count > 0
                            ? (left.width - 10 * (strip.count - 1)) / strip.count : 0
                        readonly property real tallest: {
                            let h = 0;
                            for (let i = 0; i < chips.count; ++i) {
                                const chip = chips.itemAt(i);
                                if (chip)
                                    h = Math.max(h, chip.implicitHeight);
                            }
                            return h;
                        }

                        objectName: "debrief-meta-strip"
                        spacing: 10

                        Repeater {
                            id: chips

                            model: root.controller.metaChips

                            PgaDebriefMetaChip {
                                required property var modelData

                                objectName: "meta-chip-" + modelData.label.toLowerCase().replace(" ", "-")
                                width: strip.chipWidth
                                height: strip.tallest
                                label: modelData.label
                                value: modelData.value
                                copyValue: modelData.copyValue
                                copyable: modelData.copyable
                                mono: modelData.mono
                                controller: root.controller
                            }
                        }
                    }
                    Item {
                        width: 1
                        height: (strip.count > 0 ? 12 : 0) + left.spread
                    }
                    PgaDebriefHeroStrip {
                        id: heroStrip

                        objectName: "debrief-hero-strip"
                        width: left.width
                        controller: root.controller
                    }
                    Item {
                        width: 1
                        height: 16 + left.spread
                    }
                    PgaDebriefEconomyGraphs {
                        id: economy

                        objectName: "debrief-economy"
                        width: left.width
                        height: economy.implicitHeight
                        document: root.controller.document
                        benchLabel: root.controller.rankName
                    }
                }
                PgaDebriefHeroRight {
                    id: right

                    objectName: "debrief-hero-right"
                    x: root.wide ? root.leftWidth + 36 : 0
                    y: root.wide ? 0 : left.implicitHeight + 24
                    width: root.rightWidth
                    // Beside the hero column it takes the row's height.
                    height: root.wide ? hero.height : right.implicitHeight
                    document: root.controller.document
                    title: root.controller.benchmarkTitle
                }
            }
        }
        // 28 px below the hero, only when the match has key items.
        Item {
            objectName: "debrief-key-items"
            visible: root.controller.keyItemCount > 0
            width: parent.width
            height: visible ? 28 + keyItems.implicitHeight : 0

            PgaKeyItemsSection {
                id: keyItems

                y: 28
                width: parent.width
                document: root.controller.document
            }
        }
    }
}
