pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The performance profile tab. Its views come later; today it loads the
// signed-in player's profile and shows the route it serves.
Item {
    id: page

    property string location

    PerformanceScreenController {
        objectName: "performanceController"
    }
    PlaceholderPage {
        objectName: "shellPlaceholder"
        anchors.fill: parent
        location: page.location
    }
}
