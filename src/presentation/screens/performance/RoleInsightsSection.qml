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
    readonly property Item panel: loader.item

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader

        width: root.cardWidth
        sourceComponent: root.available ? panelCard : unavailableCard
    }
    Component {
        id: panelCard

        RoleInsightsPanel {
            objectName: "roleInsightsSection.panel"
            roleInsights: root.roleInsights
            miniGoals: root.miniGoals
            miniGoalsUnavailable: root.miniGoalsUnavailable
        }
    }
    Component {
        id: unavailableCard

        RoleInsightsUnavailable {
            objectName: "roleInsightsSection.unavailable"
        }
    }
}
