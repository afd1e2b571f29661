pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The profile dropdown: one focusable face (a click, Enter or Space opens
// the menu) and the menu panel placed 8 pixels under it with its right edge
// on the face's. A chosen row closes the menu and reports its id; a click
// outside the panel or Escape closes it and reports nothing. The menu is a
// layer over the application's logical root, so it is zoomed with the app.
FocusScope {
    id: button

    default property alias face: faceHolder.data
    // The photo of the avatar repeated in the panel's header.
    property url avatarUrl
    property string playerName: ""
    property string rankName: ""
    property var entries: []
    readonly property bool menuOpen: layer.open

    signal selected(string entryId)

    function entryKey(id: string): string {
        return "profileMenu.entry." + id;
    }
    function _root(): Item {
        let item = button;
        while (item.parent && item.objectName !== "logicalRoot")
            item = item.parent;
        return item;
    }
    function open(byKeyboard: bool) {
        const root = button._root();
        layer.parent = root;
        const anchor = faceHolder.mapToItem(root, 0, 0, faceHolder.width, faceHolder.height);
        const rightInset = Math.max(0, Math.min(root.width, root.width - (anchor.x + anchor.width)));
        panel.x = root.width - rightInset - panel.width;
        layer.anchorBottom = anchor.y + anchor.height;
        panel.keyboardFocus = byKeyboard;
        layer.chosen = "";
        layer.open = true;
        layer.forceActiveFocus();
        if (byKeyboard)
            panel.focusRow(0);
        else
            panel.forceActiveFocus();
        closing.stop();
        opening.restart();
    }
    function close(id: string) {
        if (!layer.open)
            return;
        layer.chosen = id;
        opening.stop();
        closing.restart();
    }
    function _closed() {
        const id = layer.chosen;
        layer.open = false;
        layer.chosen = "";
        button.forceActiveFocus();
        if (id !== "")
            button.selected(id);
    }

    implicitWidth: faceHolder.childrenRect.width
    implicitHeight: faceHolder.childrenRect.height
    activeFocusOnTab: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: button.playerName

    Keys.onReturnPressed: button.open(true)
    Keys.onEnterPressed: button.open(true)
    Keys.onSpacePressed: button.open(true)
    Component.onDestruction: layer.destroy()

    Item {
        id: faceHolder

        objectName: "profileMenu.face"
        width: childrenRect.width
        height: childrenRect.height

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: button.open(false)
        }
    }

    // The face's focus: the 2 px accent side of the kit's icon buttons.
    Rectangle {
        objectName: button.objectName + ".focus"
        x: faceHolder.x - 4
        y: faceHolder.y - 4
        width: faceHolder.width + 8
        height: faceHolder.height + 8
        visible: button.activeFocus && !layer.open
        color: "transparent"
        border.width: 2
        border.color: AppColors.accent
    }

    // The menu's layer: a transparent barrier over the whole app and the
    // panel on it.
    FocusScope {
        id: layer

        property bool open: false
        property real anchorBottom: 0
        property string chosen: ""
        property real progress: 0

        objectName: "profileMenu"
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        z: 1000
        visible: layer.open
        Keys.onEscapePressed: button.close("")

        MouseArea {
            objectName: "profileMenu.barrier"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Dismiss")
            onPressed: button.close("")
            onWheel: wheel => wheel.accepted = true
        }

        ProfileMenuPanel {
            id: panel

            y: layer.anchorBottom + 8 + (MotionEnvironment.reduced ? 0 : (1 - layer.progress) * 8)
            opacity: layer.progress
            avatarUrl: button.avatarUrl
            playerName: button.playerName
            rankName: button.rankName
            entries: button.entries
            onChosen: id => button.close(id)
        }

        NumberAnimation {
            id: opening

            target: layer
            property: "progress"
            to: 1
            duration: MotionEnvironment.animate ? 220 : 0
            easing.type: Easing.BezierSpline
            easing.bezierCurve: MotionCurves.enter
        }
        SequentialAnimation {
            id: closing

            NumberAnimation {
                target: layer
                property: "progress"
                to: 0
                duration: MotionEnvironment.animate ? 120 : 0
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
            }
            ScriptAction {
                script: button._closed()
            }
        }
    }
}
