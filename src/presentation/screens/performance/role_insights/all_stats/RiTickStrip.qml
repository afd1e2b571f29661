pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A stat's tagged games as coloured ticks, then the counts in one line.
Column {
    id: root

    // Colours, one per tick, in the stat's fixed order.
    property var ticks: []
    // Parts of the count line: text, number.
    property var line: []

    spacing: 6

    Flow {
        objectName: "ri-tick-flow"
        width: root.width
        spacing: 3

        Repeater {
            model: root.ticks

            Rectangle {
                required property var modelData

                width: 9
                height: 24
                radius: 2
                color: modelData
            }
        }
    }
    Item {
        width: root.width
        height: lineRow.implicitHeight
        clip: true

        // The numbers' baseline, which the words share.
        StyledText {
            id: numberRef

            visible: false
            text: "0"
            textStyle: PerfType.number
        }
        Row {
            id: lineRow

            objectName: "ri-tick-line"

            Repeater {
                model: root.line

                StyledText {
                    required property var modelData

                    y: numberRef.baselineOffset - baselineOffset
                    // Blanks at a part's ends would be dropped from its width.
                    text: modelData.text.replace(/ /g, "\u00a0")
                    textStyle: modelData.number ? PerfType.number : DsType.small
                    forcedColor: modelData.number ? "#FFC5DCFF" : "#FF8FA6C4"
                    wrapMode: Text.NoWrap
                }
            }
        }
    }
}
