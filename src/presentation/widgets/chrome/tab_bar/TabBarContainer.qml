pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The shell's place for the main tab bar: 120 width-scaled pixels in from
// each side, 12 below the app bar's divider and 16 above the page.
Item {
    id: root

    property list<string> labels
    property int selectedIndex: -1
    property var tabKeys: ({})
    // The tour's stops on the main tabs, in the tabs' order.
    property list<string> tourKeys: ["tour_tab_pp", "tour_tab_game_analysis", "tour_tab_goal_setting"]

    signal tapped(int index)

    implicitHeight: 12 + 40 + 16

    CustomTabBar {
        objectName: "mainTabBar.tabs"
        x: 120 * AppScale.widthFactor
        y: 12
        width: root.width - 2 * 120 * AppScale.widthFactor
        height: 40
        labels: root.labels
        selectedIndex: root.selectedIndex
        tabKeys: root.tabKeys
        tourKeys: root.tourKeys
        onTapped: index => root.tapped(index)
    }
}
