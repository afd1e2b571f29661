pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The goals tab's filled light button; without an action it is drawn
// disabled and does not react.
CustomButton {
    variant: ButtonStyles.Filled
    size: ButtonStyles.Medium
    backgroundColor: "#FFC5DCFF"
    textColor: "#FF04080E"
    textStyle: GoalType.control
    isFullWidth: false
}
