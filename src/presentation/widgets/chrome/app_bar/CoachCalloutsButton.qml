pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Coach callouts": a labelled outlined button on desktop widths, a 36 x 36
// icon with a tooltip below them.
Item {
    id: root

    property AppBarController controller: null
    property bool desktop: true

    objectName: "appBar.coachCallouts"
    implicitWidth: root.desktop ? full.implicitWidth : 36
    implicitHeight: root.desktop ? full.implicitHeight : 36

    CustomButton {
        id: full

        visible: root.desktop
        text: qsTr("Coach callouts")
        isOutlined: true
        variant: ButtonStyles.Outlined
        size: ButtonStyles.Medium
        action: function () { root.controller.openCoachCallouts(); }
    }
    Item {
        visible: !root.desktop
        width: 36
        height: 36

        ThemeToolTip {
            visible: iconButton.button.hovered
            text: qsTr("Coach callouts")
        }
        CustomButton {
            id: iconButton

            objectName: "appBar.coachCallouts.icon"
            buttonWidth: 36
            buttonHeight: 36
            horizontalPadding: 0
            verticalPadding: 0
            isOutlined: true
            variant: ButtonStyles.Outlined
            size: ButtonStyles.Small
            backgroundColor: "transparent"
            textColor: "#FFC5DCFF"
            borderColor: "#29FFFFFF"
            text: qsTr("Coach callouts")
            customContent: CalloutIcon {
                name: "record_voice_over"
                size: 20
                color: "#FFC5DCFF"
            }
            action: function () { root.controller.openCoachCallouts(); }
        }
    }
}
