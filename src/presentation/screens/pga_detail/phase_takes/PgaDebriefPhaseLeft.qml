pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A take's text side: the phase number and range with the verdict tag, the
// headline, and what worked and what to fix.
Item {
    id: root

    // One entry of PgaDebriefPhaseTakes.takes.
    property var take: ({})
    readonly property var insights: root.take.insights ?? []
    readonly property color verdictColour: root.take.verdictColour ?? AppColors.warning

    implicitWidth: 640
    implicitHeight: column.implicitHeight

    Column {
        id: column

        width: root.width

        Flow {
            id: kicker

            width: column.width
            spacing: 10

            PgaV3Label {
                objectName: "phase-take-kicker"
                height: tag.height
                text: root.take.kicker ?? ""
            }
            Rectangle {
                id: tag

                objectName: "phase-take-verdict"
                width: verdict.implicitWidth + 16
                height: verdict.implicitHeight + 6
                radius: 2
                color: "transparent"
                border.width: 1
                border.color: root.verdictColour

                StyledText {
                    id: verdict

                    objectName: "phase-take-verdict-text"
                    anchors.centerIn: parent
                    text: root.take.verdictLabel ?? ""
                    textStyle: PgaV3BadgeLook.resultTag(root.verdictColour)
                }
            }
        }
        Item {
            width: 1
            height: 12
        }
        StyledText {
            objectName: "phase-take-headline"
            width: column.width
            wrapMode: Text.Wrap
            text: root.take.headline ?? ""
            textStyle: DsType.title
        }
        Item {
            visible: root.insights.length > 0
            width: 1
            height: 12
        }
        PgaDebriefInsightBoxes {
            objectName: "phase-take-insights"
            visible: root.insights.length > 0
            width: Math.min(640, column.width)
            rows: root.insights
            rangeLabel: root.take.rangeLabel ?? ""
            revealId: root.take.revealId ?? ""
        }
    }
}
