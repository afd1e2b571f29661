import QtQuick
import Quorvalis.Ui

// Holds the banner's place while the lesson's availability loads.
Rectangle {
    implicitHeight: 240
    radius: 2
    color: AppColors.card
    border.width: 1
    border.color: AppColors.hairline
}
