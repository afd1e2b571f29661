pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// What a locked role shows: the padlock, how many qualifying games it has
// and needs, and the progress toward the minimum.
Item {
    id: root

    // RiRole as an int.
    property int role: 0
    property real games: 0
    property real minGames: 5
    property real window: 50
    readonly property string title: RiPanelRules.lockedTitle(root.role)
    readonly property string body: RiPanelRules.lockedBody(root.role, root.games, root.minGames, root.window)

    implicitHeight: Math.max(600, panel.implicitHeight)

    PerfPanel {
        id: panel

        width: root.width
        leftInset: 24
        topInset: 24
        rightInset: 24
        bottomInset: 24

        Item {
            implicitHeight: Math.max(552, column.implicitHeight)
            width: parent.width
            height: implicitHeight

            Column {
                id: column

                anchors.centerIn: parent
                width: parent.width

                RiLockPainter {
                    objectName: "roleInsightsLocked.lock"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                }
                Item {
                    width: 1
                    height: 16
                }
                StyledText {
                    objectName: "roleInsightsLocked.title"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.title
                    textStyle: AppTextStyles.titleAt(1)
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    width: 1
                    height: 8
                }
                StyledText {
                    objectName: "roleInsightsLocked.body"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(420, parent.width)
                    horizontalAlignment: Text.AlignHCenter
                    text: root.body
                    textStyle: AppTextStyles.bodyAt(1)
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Item {
                    width: 1
                    height: 16
                }
                PerfMeter {
                    objectName: "roleInsightsLocked.meter"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 260
                    barHeight: 4
                    color: "#FF8FA6C4"
                    value: RiPanelRules.lockedMeterValue(root.games, root.minGames)
                }
            }
        }
    }
}
