pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One role's tab: a chip with the role and its games, dimmed and marked
// with a padlock when the role is locked (still tappable: it opens the
// locked view).
PerfChip {
    id: root

    property bool locked: false

    chipHeight: 40
    muted: root.locked
    trailing: root.locked ? lockGlyph : null

    Component {
        id: lockGlyph

        Text {
            objectName: "riRoleTab.lock"
            text: "\u{1F512}"
            font.pixelSize: 8
            color: root.selected ? "#FF04101F" : "#FF7088A8"
            Accessible.ignored: true
        }
    }
}
