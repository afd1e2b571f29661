pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// A vertical hairline as tall as its parent allows.
Rectangle {
    implicitWidth: 1
    width: 1
    height: parent ? parent.height : 0
    Layout.fillHeight: true
    color: AppColors.hairline
}
