pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The session-end cards in a scrolling column, as the page lays them out;
// the test sets the matches and scrolls each card into view.
Rectangle {
    id: sheet

    property var matches: []

    color: AppColors.background

    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    Flickable {
        objectName: "flick"
        anchors.fill: parent
        contentHeight: cards.implicitHeight + 48

        Column {
            id: cards

            x: 24
            y: 24
            width: sheet.width - 48
            spacing: 24

            Repeater {
                model: sheet.matches

                SessionSingleMatchAnalysis {
                    required property var modelData

                    width: cards.width
                    matchData: modelData
                }
            }
        }
    }
}
