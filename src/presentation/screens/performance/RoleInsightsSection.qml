pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Where the role insights panel stands in the profile: the panel when the
// profile has role insights, else the unavailable card; as wide as the
// column allows within 900..1460.
Item {
    id: root

    // The parsed role insights (riDataHandle), undefined or invalid for the
    // unavailable card (Item already has a `data`).
    property var roleInsights: undefined
    property var miniGoals: undefined
    property bool miniGoalsUnavailable: false
    readonly property bool available: root.roleInsights !== undefined && root.roleInsights !== null
                                      && root.roleInsights.valid === true
    readonly property real cardWidth: Math.max(900, Math.min(1460, root.width))
    readonly property Item panel: panelCard

    implicitHeight: root.available ? panelCard.implicitHeight : unavailable.implicitHeight

    RoleInsightsPanel {
        id: panelCard

        objectName: "roleInsightsSection.panel"
        visible: root.available
        width: root.cardWidth
        roleInsights: root.available ? root.roleInsights : undefined
        miniGoals: root.miniGoals
        miniGoalsUnavailable: root.miniGoalsUnavailable
    }
    RoleInsightsUnavailable {
        id: unavailable

        objectName: "roleInsightsSection.unavailable"
        visible: !root.available
        width: root.cardWidth
    }
}
