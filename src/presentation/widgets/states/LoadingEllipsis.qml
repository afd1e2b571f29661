pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Three dots lighting up in turn after a heading, looping only in the
// foreground. The player cannot recolour a file, so the dots are drawn in the
// theme's on-surface colour (AppColors.textPrimary) in the file itself.
GatedLottie {
    asset: "qrc:/qt/qml/Quorvalis/Ui/assets/animation/Ellipsis.json"
    frameRate: 30
}
