pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The performance profile tab. Its views come later; today it loads the
// signed-in player's profile and shows the route it serves.
Item {
    id: page

    property string location

    implicitHeight: placeholder.implicitHeight

    PerformanceScreenController {
        objectName: "performanceController"
    }
    PlaceholderPage {
        id: placeholder

        objectName: "shellPlaceholder"
        anchors.fill: parent
        location: page.location
    }
}
