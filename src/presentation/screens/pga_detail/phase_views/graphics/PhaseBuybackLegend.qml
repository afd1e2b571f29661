pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// How many deaths of each buyback kind: ready, no buyback, and bought back
// (its marker only when there was one), in a row that wraps and keeps to
// the end.
Item {
    id: root

    property var block: ({})
    readonly property var entries: root.block.entries ?? []
    readonly property real naturalWidth: {
        let total = 0;
        for (let i = 0; i < entryRepeater.count; ++i)
            total += entryRepeater.itemAt(i)?.implicitWidth ?? 0;
        return total + Math.max(entryRepeater.count - 1, 0) * flow.spacing;
    }

    implicitWidth: root.naturalWidth
    implicitHeight: flow.implicitHeight

    Flow {
        id: flow

        x: root.width - flow.width
        width: Math.min(root.width, root.naturalWidth)
        spacing: 4

        Repeater {
            id: entryRepeater

            model: root.entries.length

            delegate: Row {
                id: entry

                required property int index
                readonly property var entryData: root.entries[entry.index] ?? ({})
                readonly property bool usedEntry: entry.entryData.countFirst ?? false

                objectName: entry.entryData.key ?? ""
                // With the flow's 4 px, 16 px between entries.
                leftPadding: entry.index > 0 ? 12 : 0
                spacing: 6

                PhaseBuybackMarker {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.entryData.showMarker ?? false
                    deathState: entry.entryData.state ?? "ready"
                    colorRole: entry.entryData.color ?? "good"
                    ringed: entry.entryData.ring ?? false
                }
                StyledText {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !entry.usedEntry
                    text: entry.entryData.label ?? ""
                    textStyle: DsType.small.withPixelSize(11)
                }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4

                    StyledText {
                        objectName: "bb-legend-count"
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.entryData.count ?? ""
                        textStyle: PgaV3TextStyles.numberMd(entry.usedEntry ? AppColors.textMuted : undefined)
                    }
                    StyledText {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.usedEntry
                        text: entry.entryData.label ?? ""
                        textStyle: DsType.small.withPixelSize(11).withColor(AppColors.textMuted)
                    }
                }
            }
        }
    }
}
