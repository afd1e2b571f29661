import QtQuick
import Quorvalis.Ui

// The scorecard tab alone on the page background, at a chosen inner width.
Rectangle {
    id: sheet

    property string matchId
    property real innerWidth: 1000

    color: AppColors.background

    Flickable {
        anchors.fill: parent
        contentHeight: view.implicitHeight + 48
        clip: true

        PgaScorecardView {
            id: view
            objectName: "scorecard"
            x: 24
            y: 24
            width: sheet.innerWidth
            matchId: sheet.matchId
        }
    }
}
