import QtQuick
import Quorvalis.Ui

// The callouts editor page between the side gutters the main layout gives
// a page at this window's width, scrolling as it does, with the root's
// dialog host.
Rectangle {
    id: sheet

    readonly property real gutter: Math.max(0, 120 * sheet.width / 1440 - 16)

    color: AppColors.background

    Flickable {
        anchors.fill: parent
        contentHeight: page.implicitHeight
        clip: true

        CoachCalloutsScreen {
            id: page

            x: sheet.gutter
            width: sheet.width - 2 * sheet.gutter
        }
    }
    DialogHost {
        anchors.fill: parent
    }
}
