import QtQuick
import Quorvalis.Ui

// A card of one stat, shown compact: the title, the figure in its verdict's
// colour with its benchmark and pill, and a caption.
ScCardFrame {
    id: root

    property string title
    property string tip
    // A row of the section model: label, value, benchmark, verdict.
    property var stat: ({})
    property string caption
    readonly property real padding: 16
    readonly property bool hasVerdict: root.stat.verdict !== undefined && root.stat.verdict.label !== undefined
    readonly property color valueColor: root.hasVerdict ? root.stat.verdict.color : AppColors.textPrimary

    implicitHeight: body.implicitHeight + 2 * root.padding
    // A figure wider than the tile is cut at its edge.
    clip: true

    Column {
        id: body
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: 0

        Row {
            spacing: 6

            StyledText {
                text: root.title.toUpperCase()
                textStyle: PgaV3TextStyles.label()
            }
            ScInfoTip {
                anchors.verticalCenter: parent.verticalCenter
                visible: root.tip !== ""
                message: root.tip
            }
        }
        Item {
            width: 1
            height: 12
        }
        Flow {
            width: parent.width
            spacing: 10

            Row {
                id: figures

                ScFigure {
                    id: value
                    objectName: "sc-role-tile-value"
                    text: root.stat.value ?? ""
                    textStyle: PgaV3TextStyles.numberLg(root.valueColor)
                }
                ScFigure {
                    visible: (root.stat.benchmark ?? "") !== ""
                    anchors.baseline: value.baseline
                    text: " / " + (root.stat.benchmark ?? "")
                    textStyle: PgaV3TextStyles.number(AppColors.textMuted, 11)
                }
            }
            Item {
                visible: root.hasVerdict
                width: pill.implicitWidth
                height: figures.height

                ScVerdictPill {
                    id: pill
                    anchors.verticalCenter: parent.verticalCenter
                    label: root.hasVerdict ? root.stat.verdict.label : ""
                    verdictColor: root.valueColor
                }
            }
        }
        Item {
            visible: root.caption !== ""
            width: 1
            height: 6
        }
        StyledText {
            objectName: "sc-role-tile-caption"
            width: parent.width
            visible: root.caption !== ""
            text: root.caption
            wrapMode: Text.Wrap
            textStyle: DsType.small
            forcedColor: AppColors.textBody
        }
    }
}
