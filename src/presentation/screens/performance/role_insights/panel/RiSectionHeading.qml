pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The panel's heading: a tracked blue eyebrow over the display title.
Column {
    id: root

    property string eyebrow
    property string title
    property string titleAccent

    spacing: 8

    StyledText {
        objectName: "riSectionHeading.eyebrow"
        text: root.eyebrow.toUpperCase()
        textStyle: RiText.label("#FF3D8BFF", 10, 0.3)
        wrapMode: Text.NoWrap
        maximumLineCount: 1
    }
    StyledText {
        objectName: "riSectionHeading.title"
        text: (root.title + root.titleAccent).toUpperCase()
        textStyle: RiText.display()
        wrapMode: Text.NoWrap
        maximumLineCount: 1
    }
}
