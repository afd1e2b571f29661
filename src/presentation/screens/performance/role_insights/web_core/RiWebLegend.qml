import QtQuick
import Quorvalis.Ui

// The legend under a web.
Item {
    implicitWidth: 300
    implicitHeight: 40
}
