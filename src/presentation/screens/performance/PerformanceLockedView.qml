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
        objectName: "performanceLockedContent"
        width: root.width
        height: inert.implicitHeight
        // Shown, never touched: a disabled item takes no pointer or key input.
        enabled: false

        Loader {
            id: inert

            width: parent.width
            sourceComponent: root.content
        }
    }
}
