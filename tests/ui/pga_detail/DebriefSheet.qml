import QtQuick
import Quorvalis.Ui

// The debrief tab on the page background, as wide as the test asks and
// moved up by `scroll` to bring its lower panels into the window.
Rectangle {
    id: sheet

    property string matchId
    property real tabWidth: 1148
    property real scroll: 0

    color: AppColors.background

    PgaDebriefView {
        objectName: "debrief"
        x: 24
        y: -sheet.scroll
        width: sheet.tabWidth
        matchId: sheet.matchId
    }
}
