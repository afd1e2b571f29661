pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The game analysis tab. Its views come later; today it loads and keeps
// refreshing the signed-in player's match history and shows the route it
// serves.
Item {
    id: page

    property string location

    implicitHeight: placeholder.implicitHeight

    GameAnalysisScreenController {
        objectName: "gameAnalysisController"
    }
    PlaceholderPage {
        id: placeholder

        objectName: "shellPlaceholder"
        anchors.fill: parent
        location: page.location
    }
}
