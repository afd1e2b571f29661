pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The editor's text button: a text-variant CustomButton, never full width,
// red when destructive and the muted blue-grey otherwise. Without an action
// it is disabled.
CustomButton {
    id: root

    property bool destructive: false

    objectName: "callout-text-button"
    variant: ButtonStyles.Text
    size: ButtonStyles.Small
    isFullWidth: false
    textColor: root.destructive ? "#FFFF4D4D" : "#FF8FA6C4"
    Accessible.name: root.text
}
