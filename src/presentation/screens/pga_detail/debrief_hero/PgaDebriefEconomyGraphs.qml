pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Net worth, experience and total gold over the match against the rank's
// curves: the cards share the width, 12 px apart, at the tallest's height.
Item {
    id: root

    property pgaV3Document document
    // The comparison rank's name, or empty for the default.
    property string benchLabel

    readonly property int count: model.cards.length
    readonly property real cardWidth: root.count > 0 ? Math.max(0, (root.width - 12 * (root.count - 1)) / root.count) : 0
    readonly property real tallest: {
        let h = 0;
        for (let i = 0; i < cards.count; ++i) {
            const card = cards.itemAt(i);
            if (card)
                h = Math.max(h, card.implicitHeight);
        }
        return h;
    }

    implicitHeight: root.tallest

    PgaDebriefEconomyModel {
        id: model

        document: root.document
        benchLabel: root.benchLabel
    }
    Row {
        spacing: 12

        Repeater {
            id: cards

            model: model.cards

            PgaV3SparklineCard {
                required property var modelData
                required property int index

                objectName: "pga-spark-card-" + index
                width: root.cardWidth
                height: root.tallest
                label: modelData.label
                series: modelData.series
                benchLabel: modelData.benchLabel
                durationLabel: modelData.durationLabel
                valueText: modelData.valueText
                deltaText: modelData.deltaText
                tone: modelData.tone
            }
        }
    }
}
