pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The profile dropdown: one focusable face (a click, Enter or Space opens
// the menu) and the menu panel placed 8 pixels under it with its right edge
// on the face's. A chosen row closes the menu and reports its id; any other
// way of closing reports nothing.
FocusScope {
    id: button

    default property alias face: faceHolder.data
    property Component avatar: null
    property string playerName: ""
    property string rankName: ""
    property var entries: []
    readonly property bool menuOpen: menu.opened

    signal selected(string entryId)

    function entryKey(id: string): string {
        return "profileMenu.entry." + id;
    }
    function open(byKeyboard: bool) {
        const overlay = T.Overlay.overlay;
        const anchor = faceHolder.mapToItem(overlay, 0, 0, faceHolder.width, faceHolder.height);
        const rightInset = Math.max(0, Math.min(overlay.width, overlay.width - (anchor.x + anchor.width)));
        menu.x = overlay.width - rightInset - panel.width;
        menu.anchorBottom = anchor.y + anchor.height;
        menu.chosen = "";
        panel.keyboardFocus = byKeyboard;
        menu.open();
    }

    implicitWidth: faceHolder.childrenRect.width
    implicitHeight: faceHolder.childrenRect.height
    activeFocusOnTab: true
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: button.playerName

    Keys.onReturnPressed: button.open(true)
    Keys.onEnterPressed: button.open(true)
    Keys.onSpacePressed: button.open(true)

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

    T.Popup {
        id: menu

        property real anchorBottom: 0
        property string chosen: ""
        property real rise: 0

        objectName: "profileMenu"
        parent: T.Overlay.overlay
        y: menu.anchorBottom + 8 + menu.rise
        padding: 0
        implicitWidth: panel.implicitWidth
        implicitHeight: panel.implicitHeight
        modal: true
        dim: false
        focus: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
        background: null
        T.Overlay.modal: Item {
            Accessible.name: qsTr("Dismiss")
        }
        onOpened: if (panel.keyboardFocus) panel.focusRow(0); else panel.forceActiveFocus()
        onClosed: {
            const id = menu.chosen;
            menu.chosen = "";
            button.forceActiveFocus();
            if (id !== "")
                button.selected(id);
        }

        enter: Transition {
            ParallelAnimation {
                NumberAnimation {
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: MotionEnvironment.animate ? 220 : 0
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: MotionCurves.enter
                }
                NumberAnimation {
                    property: "rise"
                    from: MotionEnvironment.reduced ? 0 : 8
                    to: 0
                    duration: MotionEnvironment.animate ? 220 : 0
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: MotionCurves.enter
                }
            }
        }
        exit: Transition {
            NumberAnimation {
                property: "opacity"
                to: 0
                duration: MotionEnvironment.animate ? 120 : 0
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
            }
        }

        ProfileMenuPanel {
            id: panel

            avatar: button.avatar
            playerName: button.playerName
            rankName: button.rankName
            entries: button.entries
            onChosen: id => {
                menu.chosen = id;
                menu.close();
            }
        }
    }
}
