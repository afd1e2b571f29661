import QtQuick
import Quorvalis.Ui

// The breathing disc with the mark on the hub of a web.
Item {
    id: root

    // The side of the web square the core sits in.
    property real size: 0
    property RiWebBreath breath: null

    width: size
    height: size
}
