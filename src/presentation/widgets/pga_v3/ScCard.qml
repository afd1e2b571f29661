import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// A titled scorecard card; its content goes under the title and sets its
// height.
ScCardFrame {
    id: root

    property string title
    property string tip
    default property alias content: body.data
    readonly property real padding: 16

    implicitHeight: header.height + 12 + body.implicitHeight + 2 * root.padding

    Row {
        id: header
        x: root.padding
        y: root.padding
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
    ColumnLayout {
        id: body
        x: root.padding
        y: header.y + header.height + 12
        width: root.width - 2 * root.padding
        spacing: 12
    }
}
