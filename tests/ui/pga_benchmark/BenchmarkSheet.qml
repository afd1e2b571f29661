import QtQuick
import Quorvalis.Ui

// The debrief tab on the page background, as wide as the test asks.
Rectangle {
    id: sheet

    property string matchId
    property real tabWidth: 1148

    color: AppColors.background

    PgaDebriefView {
        objectName: "debrief"
        x: 24
        width: sheet.tabWidth
        matchId: sheet.matchId
    }
}
