pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A section's small capitals line.
StyledText {
    property string label

    text: label.toUpperCase()
    textStyle: GoalType.eyebrow
    wrapMode: Text.NoWrap
    maximumLineCount: 1
    elide: Text.ElideRight
}
