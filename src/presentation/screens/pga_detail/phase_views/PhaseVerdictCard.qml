pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A lane result: the tone only on the 2-px left edge, never on the verdict.
// The stats row stands under a hairline, 22 px between columns; columns keep
// their natural widths and shrink together when the row is too narrow.
Item {
    id: root

    property var block: ({})
    readonly property var stats: block.stats ?? []
    readonly property real statsWidth: Math.max(0, width - 14)

    // The columns' natural widths together, and the share each keeps when
    // they do not fit.
    readonly property real naturalTotal: {
        let total = 0;
        for (let i = 0; i < statRepeater.count; ++i) {
            const stat = statRepeater.itemAt(i) as PhaseVerdictStatColumn;
            total += stat ? stat.naturalWidth : 0;
        }
        return total;
    }
    readonly property real shrink: {
        const room = statsWidth - 22 * Math.max(0, statRepeater.count - 1);
        return naturalTotal > room && naturalTotal > 0 ? Math.max(0, room) / naturalTotal : 1;
    }

    implicitHeight: column.implicitHeight

    Rectangle {
        objectName: "phase-verdict-edge"
        width: 2
        height: root.height
        color: PhasePalette.color(root.block.edgeColor ?? "outline")
    }
    Column {
        id: column
        x: 14
        width: root.statsWidth
        spacing: 6

        PhaseSmallLabel {
            objectName: "phase-verdict-label"
            width: parent.width
            text: root.block.label ?? ""
        }
        Text {
            objectName: "phase-verdict-text"
            width: parent.width
            text: root.block.verdict ?? ""
            font: DsType.headline.withPixelSize(24 * PgaV3TextStyles.textFactor).font
            color: AppColors.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
        }
        Column {
            visible: root.stats.length > 0
            width: parent.width
            spacing: 8

            Rectangle {
                objectName: "phase-verdict-rule"
                width: parent.width
                height: 1
                color: AppColors.hairline
            }
            Row {
                spacing: 22

                Repeater {
                    id: statRepeater
                    model: root.stats
                    delegate: PhaseVerdictStatColumn {
                        required property var modelData
                        required property int index

                        objectName: "phase-verdict-stat-" + index
                        width: naturalWidth * root.shrink
                        value: modelData.value ?? ""
                        label: modelData.label ?? ""
                    }
                }
            }
        }
    }
}
