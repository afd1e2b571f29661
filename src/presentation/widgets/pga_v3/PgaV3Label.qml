pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The post-game caption: upper case on one line, cut with an ellipsis.
Item {
    id: root

    property string text

    implicitWidth: caption.implicitWidth
    implicitHeight: caption.implicitHeight

    StyledText {
        id: caption

        objectName: "pgaLabel.text"
        width: root.width
        text: root.text.toUpperCase()
        textStyle: PgaV3TextStyles.label()
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
}
