pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One role of the custom grid: its icon, name and "34G  52%"; outlined in
// the accent when picked or keyboard-focused, filled when picked.
Rectangle {
    id: root

    property var role: ({})
    property bool focused: false

    signal tapped

    objectName: "roleBox." + (root.role.roleKey || "")
    implicitHeight: column.implicitHeight + 32
    color: root.role.picked ? "#FF102036" : "#FF0A111B"
    border.width: 1
    border.color: root.role.picked || root.focused ? "#FF3D8BFF" : "#29FFFFFF"
    Accessible.role: Accessible.CheckBox
    Accessible.name: root.role.displayName || ""
    Accessible.checkable: true
    Accessible.checked: !!root.role.picked

    Column {
        id: column

        anchors.centerIn: parent
        width: root.width - 16
        spacing: 8

        TintedSvg {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 32
            source: root.role.iconPath ? "qrc:/qt/qml/Quorvalis/Ui/" + root.role.iconPath : ""
            color: "#FFC5DCFF"
        }
        StyledText {
            width: column.width
            horizontalAlignment: Text.AlignHCenter
            text: root.role.displayName || ""
            textStyle: DsType.body
            elide: Text.ElideRight
        }
        StyledText {
            width: column.width
            horizontalAlignment: Text.AlignHCenter
            text: root.role.stats || ""
            textStyle: GoalType.number
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
