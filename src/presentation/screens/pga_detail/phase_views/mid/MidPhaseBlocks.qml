import QtQuick
import Qt.labs.qmlmodels
import Quorvalis.Ui

// The mid view's own blocks, by kind.
// Each choice draws one kind: width: parent.width; height: parent.height,
// with its own implicitHeight (see PhaseLeafBlock).
DelegateChooser {
    role: "kind"

    DelegateChoice {
        roleValue: "mid.vs"
        delegate: MidVsBlock {}
    }
    DelegateChoice {
        roleValue: "mid.runes"
        delegate: MidRuneDossier {}
    }
    DelegateChoice {
        roleValue: "mid.damage"
        delegate: MidDamageDelivery {}
    }
}
