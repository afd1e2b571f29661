pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The post-game analysis page of one match. Its views come later; today it
// loads the match's analysis and lane lesson and shows the route it serves.
Item {
    id: page

    property string location

    PgaDetailScreenController {
        id: controller

        objectName: "pgaDetailController"
        location: page.location
    }
    PlaceholderPage {
        objectName: "shellPlaceholder"
        anchors.fill: parent
        location: page.location
    }
}
