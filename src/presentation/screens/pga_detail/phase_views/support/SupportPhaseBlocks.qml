import QtQuick
import Qt.labs.qmlmodels
import Quorvalis.Ui

// The two support views' own blocks, by kind.
// Each choice draws one kind: width: parent.width; height: parent.height,
// with its own implicitHeight (see PhaseLeafBlock).
DelegateChooser {
    role: "kind"

    DelegateChoice {
        roleValue: "support.saves"
        delegate: SupportSavesBlock {}
    }
}
