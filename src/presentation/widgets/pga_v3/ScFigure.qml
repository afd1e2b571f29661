import QtQuick
import Quorvalis.Ui

// A figure in a post-game style, as wide as its tabular digits: those can be
// wider than the proportional line the Text measures, which would clip them.
StyledText {
    id: root

    width: Math.max(root.implicitWidth, measure.implicitWidth)

    TabularText {
        id: measure
        visible: false
        text: root.tabular ? root.text : ""
        textStyle: root.textStyle
    }
}
