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
    readonly property RefreshProfileCooldown cooldown: cooldownState

    signal refresh

    spacing: 8

    RefreshProfileCooldown {
        id: cooldownState

        objectName: "refresh-profile-cooldown"
        availableAt: root.availableAt instanceof Date ? root.availableAt : new Date(NaN)
        checking: root.checking
        failed: root.failed
        hint: root.hint
    }
    CustomButton {
        objectName: "refresh-profile-button"
        buttonWidth: 172 * AppScale.widthFactor
        size: ButtonStyles.Medium
        text: cooldownState.label
        action: cooldownState.enabled ? () => root.refresh() : null
        variant: root.primary ? ButtonStyles.Filled : ButtonStyles.Outlined
        isOutlined: !root.primary
        backgroundColor: root.primary ? AppColors.textPrimary : "transparent"
        textColor: root.primary ? AppColors.background : AppColors.textPrimary
        // The control style carries a colour of its own; the label takes
        // the button's foreground.
        textStyle: AppTextStyles.control.withColor(root.primary ? AppColors.background : AppColors.textPrimary)
        borderColor: root.primary ? undefined : AppColors.outline
        Accessible.name: cooldownState.accessibleName
    }
    StyledText {
        objectName: "refresh-profile-note"
        width: Math.max(implicitWidth, 172 * AppScale.widthFactor)
        wrapMode: Text.Wrap
        text: cooldownState.note
        textStyle: AppTextStyles.smallAt(1)
    }
}
