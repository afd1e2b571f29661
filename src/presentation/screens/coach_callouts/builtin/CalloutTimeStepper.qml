pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Fifteen seconds earlier or later, with the time between the buttons;
// tapping the time opens the picker.
Row {
    id: root

    property string valueText
    property bool minusEnabled: false
    property bool plusEnabled: false
    property bool valueEnabled: true
    property var minusAction: null
    property var plusAction: null
    property var tapAction: null

    spacing: 4

    component StepperButton: Item {
        id: button

        property string icon
        property string label
        property var action: null

        implicitWidth: 28
        implicitHeight: 28
        Accessible.role: Accessible.Button
        Accessible.name: button.label
        Accessible.onPressAction: if (button.enabled) button.run()

        function run() {
            const action = button.action;
            if (typeof action === "function")
                action();
        }

        CutShape {
            anchors.fill: parent
            cutWidth: 6
            cutHeight: 6
            fillColor: "#FF0A111B"
            strokeColor: "#29FFFFFF"
            strokeWidth: 1
        }
        CalloutIcon {
            anchors.centerIn: parent
            name: button.icon
            size: 14
            color: button.enabled ? "#FF8FA6C4" : "#FF3A4A60"
        }
        TapHandler {
            enabled: button.enabled
            onTapped: button.run()
        }
    }

    StepperButton {
        objectName: "callout-stepper-minus"
        icon: "remove"
        label: "Fifteen seconds earlier"
        enabled: root.minusEnabled
        action: root.minusAction
    }
    CalloutCutValueBox {
        objectName: "callout-stepper-value"
        boxWidth: 64
        text: root.valueText
        enabled: root.valueEnabled
        action: root.tapAction
    }
    StepperButton {
        objectName: "callout-stepper-plus"
        icon: "add"
        label: "Fifteen seconds later"
        enabled: root.plusEnabled
        action: root.plusAction
    }
}
