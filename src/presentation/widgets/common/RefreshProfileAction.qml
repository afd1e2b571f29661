pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The Refresh-profile button with its cooldown and the line under it.
Column {
    id: root

    property string hint
    property var availableAt: undefined
    property bool checking: false
    property bool failed: false
    property bool primary: false
    readonly property RefreshProfileCooldown cooldown: state

    signal refresh

    spacing: 8

    RefreshProfileCooldown {
        id: state

        objectName: "refresh-profile-cooldown"
        availableAt: root.availableAt instanceof Date ? root.availableAt : new Date(NaN)
        checking: root.checking
        failed: root.failed
        hint: root.hint
    }
    CustomButton {
        objectName: "refresh-profile-button"
        width: 172 * AppScale.widthFactor
        text: state.label
        enabledAction: state.enabled
        variant: root.primary ? 0 : 1
        Accessible.name: state.accessibleName
        onClicked: root.refresh()
    }
    StyledText {
        objectName: "refresh-profile-note"
        width: Math.max(implicitWidth, 172 * AppScale.widthFactor)
        wrapMode: Text.Wrap
        text: state.note
        textStyle: AppTextStyles.smallAt(1)
    }
}
