pragma ComponentBehavior: Bound
import QtQuick
import Qt5Compat.GraphicalEffects
import Quorvalis.Ui

// The match history drawn blurred (sigma 5) and inert under the locked card.
// On the software scene graph, which draws no shader effects, the blur is a
// picture of the history blurred on the CPU; until it is taken the history
// is covered, so it is never legible.
Item {
    id: root

    property int status: 16
    property var refreshAvailableAt: undefined
    property bool busy: false
    property bool refreshInconclusive: false
    property real minimumHeight: 0
    // The history layout, built as for the loaded history.
    property Component content: null
    property Item contentItem: null
    readonly property bool software: root.GraphicsInfo.api === GraphicsInfo.Software

    signal refresh
    signal launch(string role)

    implicitHeight: Math.max(root.minimumHeight, backdrop.height, card.y + card.height + 24)

    Item {
        id: backdrop

        objectName: "gaLockedBackdrop"
        width: root.width
        height: root.contentItem ? root.contentItem.implicitHeight : root.minimumHeight
        // Shown, never touched: a disabled item takes no pointer or key input.
        enabled: false

        Rectangle {
            anchors.fill: parent
            color: AppColors.background
        }
    }
    SafeEffect {
        anchors.fill: backdrop
        source: backdrop

        GaussianBlur {
            anchors.fill: parent
            deviation: 5
            radius: 15
            samples: 31
        }
    }
    BlurredSnapshot {
        id: snapshot

        objectName: "gaLockedSnapshot"
        anchors.fill: backdrop
        visible: root.software
        source: root.software ? backdrop : null
        sigma: 5
    }
    Rectangle {
        // Until the blurred picture stands, nothing legible shows.
        anchors.fill: backdrop
        visible: root.software && !snapshot.ready
        color: AppColors.background
    }
    MouseArea {
        // The backdrop takes no input at all, wheel included.
        anchors.fill: backdrop
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => { wheel.accepted = false; }
    }
    LockedCtaCard {
        id: card

        objectName: "gaLockedCard"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 80 * AppScale.heightFactor
        width: Math.min(640, root.width - 48)
        status: root.status
        refreshAvailableAt: root.refreshAvailableAt
        checking: root.busy
        checkFailed: root.refreshInconclusive
        launchable: true
        showModes: true
        onRefresh: root.refresh()
        onLaunch: (role) => root.launch(role)
    }

    function rebuild() {
        if (root.contentItem)
            root.contentItem.destroy();
        root.contentItem = root.content ? root.content.createObject(backdrop) as Item : null;
        snapshot.refresh();
    }

    onContentChanged: root.rebuild()
    Component.onCompleted: root.rebuild()
}
