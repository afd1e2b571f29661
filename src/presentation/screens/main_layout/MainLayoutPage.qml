pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One screen's scrolling page: the page item, at least as tall as the view,
// between the side gutters; its offset is kept under the screen's name.
// Where pull-to-refresh is on, the page always scrolls, so a pull past the
// top refreshes even when the content fits.
Flickable {
    id: root

    required property MainLayoutController layout
    property string screenName
    property bool pullToRefresh: true
    property real gutter: 0
    default property alias page: holder.data
    readonly property bool pulling: root.pullToRefresh && root.verticalOvershoot < 0

    clip: true
    contentWidth: width
    contentHeight: Math.max(holder.pageHeight, height)
    flickableDirection: root.pullToRefresh ? Flickable.VerticalFlick : Flickable.AutoFlickDirection
    boundsBehavior: root.pullToRefresh ? Flickable.DragOverBounds : Flickable.StopAtBounds
    interactive: true

    onScreenNameChanged: register()
    Component.onCompleted: register()

    function register() {
        if (!root.layout || root.screenName === "")
            return;
        root.layout.registerScroller(root.screenName, root);
        // A page shown again under this view takes its screen's last offset.
        const stored = root.layout.storedOffset(root.screenName);
        root.contentY = root.originY + Math.max(0, Math.min(stored, root.contentHeight - root.height));
    }

    onDragEnded: {
        if (root.pullToRefresh && root.verticalOvershoot < -MainLayoutTokens.pullThreshold)
            root.layout.refreshBySelectedIndex();
    }

    Item {
        id: holder

        // The page item's own height, when it reports one.
        readonly property real pageHeight: children.length > 0 ? children[0].implicitHeight : 0

        x: root.gutter
        width: Math.max(0, root.width - 2 * root.gutter)
        height: root.contentHeight
    }

    SmoothWheelScroll {
        flickable: root
    }

    // The refresh indicator, drawn while the page is pulled past its top.
    Rectangle {
        objectName: "mainLayout.pullIndicator"
        parent: root
        visible: root.pulling
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(MainLayoutTokens.pullThreshold, -root.verticalOvershoot) - height - 8
        width: 28
        height: 28
        radius: 14
        color: "transparent"
        border.width: MainLayoutTokens.pullStroke
        border.color: MainLayoutTokens.progressFill
        opacity: Math.min(1, -root.verticalOvershoot / MainLayoutTokens.pullThreshold)
    }
}
