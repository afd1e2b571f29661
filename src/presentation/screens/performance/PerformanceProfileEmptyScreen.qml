pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The no-data profile page: the player's identity row above the card that
// tells what the profile will show once matches can be read.
Item {
    id: root

    property bool isNoData: true
    // The shell's page controller: the page starts a coached session its way.
    property AppBarController appBar: null

    implicitHeight: page.implicitHeight

    // The page's flag from the route's arguments (true unless they say false).
    function isNoDataFrom(routeArguments: var): bool {
        return controller.isNoDataFrom(routeArguments);
    }

    NoMatchDataController {
        id: controller

        objectName: "noMatchDataController"
        appBar: root.appBar
    }
    Column {
        id: page

        width: root.width
        topPadding: 48 * AppScale.heightFactor
        spacing: AppDimensions.profileSectionGap

        ProfileInfoWidget {
            width: page.width
            controller: controller
        }
        NoMatchDataCard {
            objectName: "noMatchDataCard"
            width: page.width
            controller: controller
            isNoData: root.isNoData
        }
    }
}
