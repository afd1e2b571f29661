pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A tour card's quiet button ("Skip tour", "Back").
CustomButton {
    variant: ButtonStyles.Text
    size: ButtonStyles.Small
    isFullWidth: false
}
