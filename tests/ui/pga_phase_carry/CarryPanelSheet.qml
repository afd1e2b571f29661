import QtQuick
import Quorvalis.Ui

// One carry phase panel laid out the way the phase frame lays one out:
// containers here, each leaf through PhaseLeafBlock.
Rectangle {
    id: root

    property var panel: ({ kicker: "", title: "", children: [] })

    color: AppColors.background

    component Leaf: PhaseLeafBlock {}

    Column {
        id: panelColumn

        objectName: "carry-panel"
        x: 40
        y: 24
        width: root.width - 80
        spacing: 0

        Text {
            text: root.panel.kicker
            color: AppColors.textMuted
            font.pixelSize: 11
        }
        Text {
            text: root.panel.title
            color: AppColors.textPrimary
            font.pixelSize: 18
            bottomPadding: 12
        }
        Repeater {
            model: root.panel.children

            Item {
                id: entry

                required property var modelData
                readonly property bool isGap: modelData.kind === "gap"
                readonly property bool isRow: modelData.kind === "row2Even" || modelData.kind === "row2Hero"
                readonly property bool isSub: modelData.kind === "subBlock"

                width: panelColumn.width
                height: isGap ? modelData.height
                        : isRow ? Math.max(left.implicitHeight, right.implicitHeight)
                        : isSub ? subTitle.implicitHeight + 10 + subBody.implicitHeight + 24
                        : single.implicitHeight

                Leaf {
                    id: single

                    visible: !entry.isGap && !entry.isRow && !entry.isSub
                    width: parent.width
                    height: parent.height
                    block: visible ? entry.modelData : ({})
                }
                Leaf {
                    id: left

                    visible: entry.isRow
                    width: (parent.width - 12) / 2
                    height: parent.height
                    block: entry.isRow ? entry.modelData.children[0] : ({})
                }
                Leaf {
                    id: right

                    visible: entry.isRow
                    x: left.width + 12
                    width: (parent.width - 12) / 2
                    height: parent.height
                    block: entry.isRow ? entry.modelData.children[1] : ({})
                }
                Rectangle {
                    visible: entry.isSub
                    anchors.fill: parent
                    radius: 2
                    color: AppColors.card
                    border.color: AppColors.hairline

                    Text {
                        id: subTitle

                        x: 12
                        y: 12
                        text: entry.isSub ? entry.modelData.title : ""
                        color: AppColors.textBody
                        font.pixelSize: 10
                    }
                    Leaf {
                        id: subBody

                        x: 12
                        y: subTitle.y + subTitle.implicitHeight + 10
                        width: parent.width - 24
                        height: implicitHeight
                        block: entry.isSub ? entry.modelData.children[0] : ({})
                    }
                }
            }
        }
    }
}
