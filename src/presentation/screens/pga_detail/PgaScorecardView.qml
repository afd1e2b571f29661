pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The scorecard tab of the analysis page (its sections come with the
// scorecard view); reads its match's document through its own controller.
Item {
    id: root

    property string matchId

    implicitHeight: 200

    StyledText {
        objectName: "scorecard_overview"
        y: 28
        text: "Scorecard · " + root.matchId
        textStyle: DsType.title
    }
}
