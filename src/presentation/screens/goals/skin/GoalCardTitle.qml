pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A goal card's title: the role's icon, then the text cut to the width.
Row {
    id: root

    property string iconPath
    property string text

    spacing: 8

    TintedSvg {
        objectName: "goalCardTitle.icon"
        width: 24
        height: 24
        anchors.verticalCenter: parent.verticalCenter
        // Only the app's own role icons.
        source: root.iconPath.startsWith("assets/icons/") && root.iconPath.indexOf("..") < 0
                ? "qrc:/qt/qml/Quorvalis/Ui/" + root.iconPath : ""
        color: "#FFC5DCFF"
    }
    StyledText {
        objectName: "goalCardTitle.text"
        width: Math.max(0, root.width - 32)
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textStyle: DsType.title
        elide: Text.ElideRight
        maximumLineCount: 1
        wrapMode: Text.NoWrap
    }
}
