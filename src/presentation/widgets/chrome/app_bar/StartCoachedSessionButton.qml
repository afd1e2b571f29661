pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The app bar's main call to action; the controller runs its sequence.
CustomButton {
    id: root

    property AppBarController controller: null
    property bool desktop: true

    objectName: "appBar.startCoachedSession"
    TourAnchor.key: "tour_pp_start_coached_session"
    text: qsTr("Start Coached Session")
    variant: ButtonStyles.Filled
    size: root.desktop ? ButtonStyles.Medium : ButtonStyles.Small
    textColor: "#FF0F172A"
    action: function () { root.controller.startCoachedSession(); }
}
