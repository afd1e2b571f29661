pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The product mark in one colour, with an optional accent glow under it
// that is not clipped by the mark's box.
Item {
    id: root

    property real size: 24
    property color color: AppColors.textPrimary
    property bool glow: false

    implicitWidth: root.size * 0.88
    implicitHeight: root.size
    width: implicitWidth
    height: implicitHeight

    TintedSvg {
        id: glowCopy

        readonly property int reach: glowCopy.reachFor(6)

        objectName: "quorvalis-mark-glow"
        visible: root.glow
        x: -glowCopy.reach
        y: -glowCopy.reach
        width: root.width + 2 * glowCopy.reach
        height: root.height + 2 * glowCopy.reach
        source: root.glow ? "qrc:/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_appbar_logo.svg" : ""
        color: AppColors.accentGlow
        blurSigma: 6
    }
    TintedSvg {
        objectName: "quorvalis-mark"
        anchors.fill: parent
        source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_appbar_logo.svg"
        color: root.color
    }
}
