pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Counts a number up from zero to its value on the entrance curve, in
// tabular figures. Screen readers always hear the final value.
Item {
    id: root

    property real value: 0
    property int decimals: 2
    property textStyle textStyle: DsType.numberLg
    property color inheritedColor: AppColors.textPrimary
    property int duration: 600
    property string prefix: ""
    property string suffix: ""
    readonly property string text: controller.text
    readonly property bool running: controller.running

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: controller.finalText

    CountUpController {
        id: controller

        target: root
        value: root.value
        decimals: root.decimals
        duration: root.duration
        prefix: root.prefix
        suffix: root.suffix
    }

    TabularText {
        id: label

        width: root.width > 0 ? root.width : implicitWidth
        height: implicitHeight
        text: controller.text
        textStyle: root.textStyle
        inheritedColor: root.inheritedColor
        Accessible.ignored: true
    }
}
