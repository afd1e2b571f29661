import QtQuick
import Quorvalis.Ui

// A verdict's bar: pct of 100 filled in the verdict's colour.
Item {
    id: root

    property real pct
    property color color

    implicitHeight: 5

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: AppColors.hairline
    }
    Rectangle {
        objectName: "sc-verdict-fill"
        height: parent.height
        width: parent.width * Math.max(0, Math.min(100, root.pct)) / 100
        radius: 2
        color: root.color
    }
}
