pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Shapes
import Quorvalis.Ui

// A compact settings row that is one tap target: a muted 20-pixel icon, the
// label over the description, and a chevron (or the given trailing view).
// Only a row with an action reacts: hover background, click cursor, and an
// enabled button for accessibility.
Item {
    id: root

    property Item icon: null
    property string label
    property string description
    // The action (a function); none leaves the row inert.
    property var action: null
    property Item trailing: null
    property Item below: null
    readonly property bool actionable: typeof root.action === "function"
    readonly property bool hovered: hover.hovered && root.actionable

    function run() {
        const action = root.action;
        if (typeof action === "function")
            action();
    }

    onIconChanged: if (root.icon) root.icon.parent = iconHolder
    Component.onCompleted: root.iconChanged()

    objectName: "settings-link-row"
    implicitHeight: row.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: root.label
    Accessible.description: root.description
    Accessible.onPressAction: root.run()
    enabled: root.actionable

    Rectangle {
        objectName: "settings-link-row-hover"
        anchors.fill: parent
        color: "#FF0A111B"
        visible: root.hovered
    }
    HoverHandler {
        id: hover

        enabled: root.actionable
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        enabled: root.actionable
        onTapped: root.run()
    }

    SettingsRow {
        id: row

        width: root.width
        compact: true
        label: root.label
        description: root.description
        below: root.below
        leading: Item {
            id: iconHolder

            width: 20
            height: 20
        }
        trailing: root.trailing ? root.trailing : chevron
    }

    Shape {
        id: chevron

        objectName: "settings-link-row-chevron"
        visible: root.trailing === null
        width: 20
        height: 20
        antialiasing: true

        ShapePath {
            strokeColor: "#FF8FA6C4"
            strokeWidth: 1.6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            startX: 8
            startY: 5
            PathLine { x: 13; y: 10 }
            PathLine { x: 8; y: 15 }
        }
    }
}
