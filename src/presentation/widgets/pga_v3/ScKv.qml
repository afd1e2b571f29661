import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// One labelled figure of a card, with its verdict's pill and bar when it has
// one and its caption when the stat has one.
ColumnLayout {
    id: root

    property string label
    property string value
    property string tip
    property string benchmark
    // { label, pct, color } or empty for none.
    property var verdict: ({})
    property string caption
    readonly property bool hasVerdict: root.verdict !== undefined && root.verdict.label !== undefined
    readonly property color valueColor: root.hasVerdict ? root.verdict.color : AppColors.textPrimary

    Layout.fillWidth: true
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        Flow {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 8

            Row {
                spacing: 6
                height: Math.max(labelText.implicitHeight, pill.implicitHeight)

                StyledText {
                    id: labelText
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.label
                    textStyle: DsType.small
                    forcedColor: AppColors.textBody
                }
                ScInfoTip {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.tip !== ""
                    message: root.tip
                }
            }
            ScVerdictPill {
                id: pill
                visible: root.hasVerdict
                label: root.hasVerdict ? root.verdict.label : ""
                verdictColor: root.valueColor
            }
        }
        Row {
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            spacing: 0

            ScFigure {
                id: valueText
                objectName: "sc-kv-value"
                text: root.value
                textStyle: PgaV3TextStyles.numberMd(root.valueColor)
            }
            ScFigure {
                visible: root.benchmark !== ""
                anchors.baseline: valueText.baseline
                text: " / " + root.benchmark
                textStyle: PgaV3TextStyles.number(AppColors.textMuted, 11)
            }
        }
    }
    ScVerdictBar {
        Layout.fillWidth: true
        visible: root.hasVerdict
        pct: root.hasVerdict ? root.verdict.pct : 0
        color: root.valueColor
    }
    StyledText {
        objectName: "sc-kv-caption"
        Layout.fillWidth: true
        visible: root.caption !== ""
        text: root.caption
        wrapMode: Text.Wrap
        textStyle: DsType.small
        forcedColor: AppColors.textBody
    }
}
