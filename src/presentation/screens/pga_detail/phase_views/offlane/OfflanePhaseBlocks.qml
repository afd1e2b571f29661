import QtQuick
import Qt.labs.qmlmodels
import Quorvalis.Ui

// The offlane view's own blocks, by kind.
// Each choice draws one kind: width: parent.width; height: parent.height,
// with its own implicitHeight (see PhaseLeafBlock).
DelegateChooser {
    role: "kind"

    DelegateChoice { roleValue: "offlane.suppression"; delegate: OfflaneSuppressionBlock {} }
    DelegateChoice { roleValue: "offlane.cc"; delegate: OfflaneCcBlock {} }
    DelegateChoice { roleValue: "offlane.damageTaken"; delegate: OfflaneDamageTakenBlock {} }
}
