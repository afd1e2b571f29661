pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The panel's header: the heading on the left; the player and rank over the
// role tabs on the right, the tabs wrapping and aligned to the end, the
// selection fill travelling between them.
Item {
    id: root

    required property RoleInsightsPanelController controller
    readonly property real tabsWidth: {
        let sum = 0;
        for (let i = 0; i < tabRepeater.count; ++i) {
            const tab = tabRepeater.itemAt(i);
            sum += (tab ? tab.implicitWidth : 0) + (i > 0 ? 8 : 0);
        }
        return sum;
    }

    implicitHeight: Math.max(heading.implicitHeight, side.implicitHeight)

    SweepRelay {
        id: relay
    }
    Connections {
        target: root.controller

        function onSelectedTabChanged() {
            relay.select(root.controller.selectedTab);
        }
    }
    Component.onCompleted: relay.select(root.controller.selectedTab)

    RiSectionHeading {
        id: heading

        objectName: "riPanelHeader.heading"
        anchors.bottom: parent.bottom
        eyebrow: root.controller.eyebrow
        title: "Performance "
        titleAccent: "Web"
    }
    Column {
        id: side

        anchors.bottom: parent.bottom
        x: heading.implicitWidth + 24
        width: Math.max(0, root.width - x)
        spacing: 10

        StyledText {
            objectName: "riPanelHeader.player"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: root.controller.playerLine
            textStyle: RiText.label("#FF8FA6C4", 11, 0.16)
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
        Item {
            width: parent.width
            height: tabs.height

            Flow {
                id: tabs

                objectName: "riPanelHeader.tabs"
                width: Math.min(parent.width, root.tabsWidth + 1)
                x: parent.width - width
                spacing: 8

                Repeater {
                    id: tabRepeater

                    model: root.controller.tabs

                    RiRoleTab {
                        required property var modelData
                        required property int index

                        objectName: "riRoleTab." + modelData.role
                        label: modelData.label
                        locked: modelData.locked
                        selected: index === root.controller.selectedTab
                        relay: relay
                        slotIndex: index
                        sweepDirection: relay.forward, relay.edgeFor(selected)
                        onTapped: root.controller.selectRole(modelData.role)
                    }
                }
            }
        }
    }
}
