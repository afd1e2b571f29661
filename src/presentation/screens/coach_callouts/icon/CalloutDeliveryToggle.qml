pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A delivery option of a callout ("Play a chime first", "Wait for a calm
// moment"): the title over its description, and a switch showing `value`.
// The switch asks `changeAction` with the new value; without an action it
// is disabled.
Item {
    id: root

    property string title
    property string description
    property bool value: false
    // A function taking the new value, or null.
    property var changeAction: null

    readonly property bool actionable: typeof root.changeAction === "function"

    objectName: "callout-delivery-toggle"
    implicitWidth: texts.implicitWidth + 12 + toggle.implicitWidth
    implicitHeight: Math.max(texts.implicitHeight, toggle.implicitHeight)

    Column {
        id: texts

        anchors.left: parent.left
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        StyledText {
            objectName: root.objectName + ".title"
            width: parent.width
            textStyle: AppTextStyles.control
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: root.title
        }
        StyledText {
            objectName: root.objectName + ".description"
            width: parent.width
            textStyle: AppTextStyles.small
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: root.description
        }
    }
    ThemeSwitch {
        id: toggle

        objectName: root.objectName + ".switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checkable: false
        checked: root.value
        enabled: root.actionable
        Accessible.name: root.title
        Accessible.checkable: true
        Accessible.checked: root.value
        onClicked: {
            const action = root.changeAction;
            if (typeof action === "function")
                action(!root.value);
        }
    }
}
