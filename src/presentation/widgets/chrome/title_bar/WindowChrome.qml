pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The frame of the whole application: the title bar in a slot of a whole
// number of physical rows at the top, and the application below it. The
// bar's colour reaches one physical pixel below the bar, so no seam of the
// page shows between them at fractional ratios.
Item {
    id: chrome

    // Physical pixels per logical pixel: the display's ratio times the zoom.
    property real ratio: 1
    // The view shown in the bar; it is placed in the bar's slot.
    property Item titleBar: null
    default property alias child: body.data
    readonly property real barHeight: TitleBarMetrics.heightFor(chrome.ratio)
    readonly property real hairline: chrome.ratio > 0 ? 1 / chrome.ratio : 1

    Rectangle {
        objectName: "windowChrome.backdrop"
        width: chrome.width
        height: chrome.barHeight + chrome.hairline
        color: "#FF02050A"
    }


    onTitleBarChanged: chrome._place()
    Component.onCompleted: chrome._place()

    function _place() {
        if (!chrome.titleBar)
            return;
        chrome.titleBar.parent = slot;
        chrome.titleBar.width = Qt.binding(() => slot.width);
    }

    Item {
        id: body

        objectName: "windowChrome.body"
        y: chrome.barHeight
        width: chrome.width
        height: Math.max(0, chrome.height - chrome.barHeight)
    }

    // After the body, so the bar's buttons (the window buttons among them)
    // come last in the Tab order.
    Item {
        id: slot

        objectName: "windowChrome.bar"
        width: chrome.width
        height: chrome.barHeight
    }
}
