import QtQuick
import Quorvalis.Ui

// The frame every scorecard card shares: dark fill, hairline, corners of 2.
Rectangle {
    color: AppColors.card
    radius: 2
    border.width: 1
    border.color: AppColors.hairline
}
