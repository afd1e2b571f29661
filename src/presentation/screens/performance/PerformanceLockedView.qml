pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The profile shown inert while the public-profile check keeps it locked:
// with the private-data card above it when the match data is private (15),
// the profile alone otherwise (16, no eligible match yet).
Column {
    id: root

    property int status: 16
    property var refreshAvailableAt: undefined
    property bool busy: false
    property bool refreshInconclusive: false
    // The profile layout, built as for the loaded profile.
    property Component content: null
    // The layout built from `content`, once it is.
    property Item contentItem: null

    signal refresh

    spacing: 0

    LockedCtaCard {
        objectName: "performanceLockedCard"
        width: root.width
        visible: root.status === 15
        status: root.status
        refreshAvailableAt: root.refreshAvailableAt
        checking: root.busy
        checkFailed: root.refreshInconclusive
        onRefresh: root.refresh()
    }
    Item {
        width: root.width
        height: 24 * AppScale.heightFactor
        visible: root.status === 15
    }
    Item {
        id: inert

        objectName: "performanceLockedContent"
        width: root.width
        height: root.contentItem ? root.contentItem.implicitHeight : 0
        // Shown, never touched: a disabled item takes no pointer or key input.
        enabled: false
    }

    // Made with createObject: Qt 6.4's Loader refuses a bound component.
    function rebuild() {
        if (root.contentItem)
            root.contentItem.destroy();
        root.contentItem = root.content ? root.content.createObject(inert) as Item : null;
    }

    onContentChanged: root.rebuild()
    Component.onCompleted: root.rebuild()
}
