pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A full-width card: the title with its optional chip beside it, an
// optional caption, then the body.
Rectangle {
    id: section

    property string title
    property string caption
    property string chipLabel
    property string chipTone
    default property alias body: bodyColumn.data

    implicitHeight: column.implicitHeight + 32
    color: PerfKit.sectionBackground
    radius: 4

    Column {
        id: column

        x: 16
        y: 16
        width: section.width - 32
        spacing: 8

        Flow {
            width: column.width
            spacing: 8

            StyledText {
                textFormat: Text.PlainText
                textStyle: DsType.title
                text: section.title
                Accessible.role: Accessible.Heading
                Accessible.name: section.title
            }
            PerfStatusChip {
                visible: section.chipLabel !== ""
                label: section.chipLabel
                tone: section.chipTone
            }
        }
        StyledText {
            visible: section.caption !== ""
            width: column.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            textStyle: DsType.small
            text: section.caption
        }
        Column {
            id: bodyColumn

            width: column.width
            spacing: 12
        }
    }
}
