pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A tab's primary add button. A disabled button takes no hover, so the
// reason it is disabled hangs on the wrapper around it.
Item {
    id: wrapper

    property string label
    // None disables the button.
    property var action: null
    property string blockedReason: ""

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    CustomButton {
        id: button

        objectName: "callout-add-button"
        text: wrapper.label
        variant: ButtonStyles.Filled
        action: wrapper.action
    }
    HoverHandler {
        id: hover

        enabled: typeof wrapper.action !== "function" && wrapper.blockedReason !== ""
    }
    ThemeToolTip {
        objectName: "callout-add-button-reason"
        visible: hover.enabled && hover.hovered
        text: wrapper.blockedReason
    }
}
