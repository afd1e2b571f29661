pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The profile menu's panel: the player's avatar, name and rank over a
// hairline, then one row per entry. The rows are one focus group: the
// arrow keys move between them.
Rectangle {
    id: panel

    property url avatarUrl
    property string playerName: ""
    property string rankName: ""
    property var entries: []
    property bool keyboardFocus: false

    signal chosen(string entryId)

    function focusRow(index: int) {
        const item = rows.itemAt(index);
        if (item)
            item.forceActiveFocus(Qt.TabFocusReason);
    }
    function _move(step: int) {
        panel.keyboardFocus = true;
        for (let i = 0; i < rows.count; ++i) {
            if (rows.itemAt(i).activeFocus) {
                panel.focusRow(Math.max(0, Math.min(rows.count - 1, i + step)));
                return;
            }
        }
        panel.focusRow(step > 0 ? 0 : rows.count - 1);
    }

    objectName: "profileMenu.panel"
    width: 240
    implicitWidth: 240
    implicitHeight: column.implicitHeight + 2
    color: "#FF0A111B"
    radius: 2
    border.width: 1
    border.color: "#29FFFFFF"

    Keys.onDownPressed: panel._move(1)
    Keys.onUpPressed: panel._move(-1)

    Column {
        id: column

        x: 1
        y: 1
        width: panel.width - 2

        Item {
            width: column.width
            height: header.implicitHeight + 32

            Row {
                id: header

                x: 16
                y: 16
                width: column.width - 32
                spacing: 12

                ProfileAvatar {
                    id: avatarLoader

                    anchors.verticalCenter: parent.verticalCenter
                    photoUrl: panel.avatarUrl
                    size: 32
                    borderWidth: 2
                    borderColor: AppColors.outline
                    iconSize: 24
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: header.width - avatarLoader.width - header.spacing

                    Text {
                        objectName: "profileMenu.name"
                        width: parent.width
                        text: panel.playerName !== "" ? panel.playerName : qsTr("Unknown")
                        font: AppBarFonts.rajdhani(16, 600)
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 19
                        color: "#FFC5DCFF"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "profileMenu.rank"
                        width: parent.width
                        visible: panel.rankName !== ""
                        text: panel.rankName
                        font: AppBarFonts.geist(11)
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 16
                        color: "#FF8FA6C4"
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }
        Rectangle {
            objectName: "profileMenu.headerHairline"
            width: column.width
            height: 1
            color: "#14FFFFFF"
        }
        Item {
            width: 1
            height: 4
        }
        Repeater {
            id: rows

            model: panel.entries
            delegate: ProfileMenuRow {
                required property var modelData

                width: column.width
                entryId: modelData.id
                label: modelData.label
                destructive: modelData.destructive
                keyboardFocus: panel.keyboardFocus
                onChosen: id => panel.chosen(id)
            }
        }
        Item {
            width: 1
            height: 4
        }
    }
}
