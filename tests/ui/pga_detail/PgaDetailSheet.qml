pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The analysis page alone in the window, outside any shell scroll view.
Rectangle {
    id: sheet

    property string location

    color: AppColors.background

    PgaDetailScreen {
        objectName: "page"
        anchors.fill: parent
        location: sheet.location
    }
}
