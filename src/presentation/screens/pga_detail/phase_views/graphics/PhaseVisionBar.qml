pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A phase's wards as one bar split by kind (observer, sentry, dewarded),
// each segment as wide as its share with a 2-px gap between them, and a
// legend of the kinds shown under it; one italic line without any ward.
Item {
    id: root

    property var block: ({})
    readonly property var segments: root.block.segments ?? []
    readonly property bool empty: root.block.empty ?? true

    implicitHeight: root.empty ? emptyLine.implicitHeight : bar.height + 8 + legend.implicitHeight

    Text {
        id: emptyLine

        objectName: "vision-empty"
        visible: root.empty
        width: root.width
        text: root.block.emptyText ?? ""
        color: AppColors.textBody
        font.family: DsType.small.font.family
        font.pixelSize: DsType.small.font.pixelSize
        font.italic: true
        elide: Text.ElideRight
    }
    Rectangle {
        id: bar

        readonly property var spans: PhaseGraphicLayout.visionSegments(root.segments.map(s => s.share), width)

        objectName: "vision-bar"
        visible: !root.empty
        width: root.width
        height: 30
        radius: 2
        color: AppColors.background
        clip: true

        Repeater {
            model: root.segments.length

            delegate: Item {
                id: segment

                required property int index
                readonly property var segment: root.segments[segment.index] ?? ({})
                readonly property var span: bar.spans[segment.index] ?? ({ x: 0, width: 0 })

                objectName: "vision-seg-" + (segment.segment.kind ?? "")
                x: segment.span.x
                width: segment.span.width
                height: bar.height
                // Digits too wide for a narrow segment are cut, not elided.
                clip: true

                VisionHatchPainter {
                    anchors.fill: parent
                    color: PhasePalette.color(segment.segment.fill ?? "")
                    hatched: segment.segment.hatched ?? false
                }
                StyledText {
                    anchors.centerIn: parent
                    text: segment.segment.count ?? ""
                    textStyle: DsType.smallTabular.withColor(PhasePalette.color(segment.segment.textColor ?? ""))
                    wrapMode: Text.NoWrap
                }
            }
        }
        Repeater {
            model: Math.max(root.segments.length - 1, 0)

            delegate: Item {
                id: gap

                required property int index

                objectName: "vision-gap-" + (gap.index + 1)
                x: (bar.spans[gap.index + 1]?.x ?? 0) - 2
                width: 2
                height: bar.height
            }
        }
    }
    Flow {
        id: legend

        visible: !root.empty
        y: bar.height + 8
        width: root.width
        spacing: 4

        Repeater {
            model: root.segments.length

            delegate: Row {
                id: entry

                required property int index
                readonly property var segment: root.segments[entry.index] ?? ({})

                spacing: 6
                // With the flow's 4 px, 14 px between entries.
                rightPadding: 10

                VisionHatchPainter {
                    objectName: "vision-swatch-" + (entry.segment.kind ?? "")
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 2
                    color: PhasePalette.color(entry.segment.fill ?? "")
                    hatched: entry.segment.hatched ?? false
                }
                StyledText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.segment.label ?? ""
                    textStyle: PgaV3TextStyles.label()
                }
            }
        }
    }
}
