pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The product's mark and name above the sign-in header, one accessible
// node labelled with the product's name.
Row {
    id: root

    objectName: "signInWordmark"
    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: "Quorvalis"

    QuorvalisMark {
        objectName: "signInWordmark.mark"
        anchors.verticalCenter: parent.verticalCenter
        size: 22
        color: AppColors.textPrimary
        glow: false
        Accessible.ignored: true
    }
    TintedSvg {
        objectName: "signInWordmark.name"
        anchors.verticalCenter: parent.verticalCenter
        // The name logo's own proportions at 14 px high.
        height: 14
        width: 14 * root.nameAspect
        source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_name_logo.svg"
        color: AppColors.textPrimary
        Accessible.ignored: true
    }

    readonly property real nameAspect: 9
}
