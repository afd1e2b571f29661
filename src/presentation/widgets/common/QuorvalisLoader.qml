pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The product loader: a turning accent arc on a faint ring, looping only
// while the application is in the foreground.
GatedLottie {
    asset: "qrc:/qt/qml/Quorvalis/Ui/assets/animation/Loader.json"
    size: 140
    frameRate: 30
}
