pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The logo with the product's name, a link home.
Item {
    id: root

    property AppBarController controller: null

    objectName: "appBar.logo"
    implicitWidth: 24 * 136 / 24
    implicitHeight: 24
    Accessible.role: Accessible.Link
    Accessible.name: "Quorvalis"

    TintedSvg {
        anchors.fill: parent
        source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_appbar_logo_with_name.svg"
        color: "#FFC5DCFF"
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: if (root.controller) root.controller.goHome()
    }
}
