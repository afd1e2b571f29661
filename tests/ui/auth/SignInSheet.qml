pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One sign-in or consent screen filling the window, with the design scale
// following the window as the app's shell sets it.
Rectangle {
    id: sheet

    property string screen: ""

    color: AppColors.windowBackground
    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    Loader {
        objectName: "screenLoader"
        anchors.fill: parent
        source: sheet.screen.length > 0 ? "qrc:/qt/qml/Quorvalis/Ui/presentation/screens/" + sheet.screen : ""
    }
}
