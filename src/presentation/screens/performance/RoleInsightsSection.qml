pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Where the role insights panel stands in the profile. It shows nothing yet.
Item {
    id: root

    // The parsed role insights, undefined when there are none (Item
    // already has a `data`).
    property var roleInsights: undefined
    property var miniGoals: undefined
    property bool miniGoalsUnavailable: false

    implicitHeight: 0
}
