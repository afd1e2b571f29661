pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The debrief tab of the analysis page (its sections come with the debrief
// view); reads its match's document through its own controller.
Item {
    id: root

    property string matchId

    implicitHeight: 200

    StyledText {
        objectName: "debrief_hero"
        y: 28
        text: "Debrief · " + root.matchId
        textStyle: DsType.title
    }
}
