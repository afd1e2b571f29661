import QtQuick
import Quorvalis.Ui

// The session-end page in a scrolling view, as the shell's inner page
// shows it.
Rectangle {
    id: sheet

    color: AppColors.background

    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    Flickable {
        objectName: "flick"
        anchors.fill: parent
        contentHeight: page.implicitHeight

        SessionAnalysis {
            id: page

            width: sheet.width
        }
    }
}
