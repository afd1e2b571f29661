pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The application's header row under the title bar. Full: the logo, the
// coach callouts button, "Start Coached Session", the settings gear and the
// profile dropdown. Compact (the sign-in screen): the logo alone.
Item {
    id: bar

    property bool compact: false
    property AppBarController controller: null
    // The desktop breakpoint, from 1200 logical pixels of width.
    readonly property bool desktop: bar.width >= 1200
    readonly property real gutter: 120 * AppScale.widthFactor

    objectName: "appBar"
    implicitHeight: AppDimensions.appBarHeight

    AppBarLeftSection {
        anchors.left: parent.left
        anchors.leftMargin: bar.gutter
        anchors.verticalCenter: parent.verticalCenter
        controller: bar.controller
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: bar.gutter
        anchors.verticalCenter: parent.verticalCenter
        visible: !bar.compact && bar.controller !== null
        spacing: 0

        CoachCalloutsButton {
            anchors.verticalCenter: parent.verticalCenter
            controller: bar.controller
            desktop: bar.desktop
        }
        Item {
            width: 12 * AppScale.widthFactor
            height: 1
        }
        StartCoachedSessionButton {
            anchors.verticalCenter: parent.verticalCenter
            controller: bar.controller
            desktop: bar.desktop
        }
        Item {
            width: 16 * AppScale.widthFactor
            height: 1
        }
        AppBarRightSection {
            anchors.verticalCenter: parent.verticalCenter
            controller: bar.controller
        }
    }
}
