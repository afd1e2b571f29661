import QtQuick
import Quorvalis.Ui

// The phase card surface: card fill, hairline border, 2-px corners, padded.
// Its content is a column as tall as what it holds.
Rectangle {
    id: root

    default property alias content: column.data
    property real padding: 14
    property real spacing: 8

    implicitHeight: column.implicitHeight + 2 * padding
    color: AppColors.card
    border.color: AppColors.hairline
    border.width: 1
    radius: 2

    Column {
        id: column
        x: root.padding
        y: root.padding
        width: root.width - 2 * root.padding
        spacing: root.spacing
    }
}
