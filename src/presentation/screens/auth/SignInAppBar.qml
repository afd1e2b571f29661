pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The application bar in its logo-only form, above the sign-in screen: a
// row of the bar's height with the bar's side gutters and the logo on the
// left.
Item {
    id: root

    objectName: "signInAppBar"
    implicitHeight: AppDimensions.appBarHeight

    Row {
        objectName: "signInAppBar.logo"
        x: 120 * AppScale.widthFactor
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        TintedSvg {
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            width: 24 * 0.88
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_appbar_logo.svg"
            color: AppColors.textPrimary
        }
        TintedSvg {
            anchors.verticalCenter: parent.verticalCenter
            height: 12
            width: 12 * 9
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_name_logo.svg"
            color: AppColors.textPrimary
        }
    }
}
