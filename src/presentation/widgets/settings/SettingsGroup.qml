pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A full-width card of settings rows on the darkest surface, with a
// hairline between each pair of rows (none before the first or after the
// last). Rows given after creation are laid out too.
Rectangle {
    id: group

    property string title
    default property list<Item> rows
    property real horizontalPadding: 24
    property real verticalPadding: 8

    color: "#FF04080E"
    implicitHeight: column.implicitHeight + 2 * group.verticalPadding

    onRowsChanged: group._layout()
    Component.onCompleted: group._layout()

    function _layout() {
        for (const child of Array.from(column.children)) {
            if (child.objectName === "settings-hairline") {
                child.parent = null;
                child.destroy();
            }
        }
        const items = Array.from(group.rows);
        for (const item of items)
            item.parent = null;
        for (let i = 0; i < items.length; ++i) {
            if (i > 0)
                hairline.createObject(column, { width: Qt.binding(() => column.width) });
            items[i].parent = column;
            items[i].width = Qt.binding(() => column.width);
        }
    }

    Column {
        id: column

        x: group.horizontalPadding
        y: group.verticalPadding
        width: group.width - 2 * group.horizontalPadding

        StyledText {
            textFormat: Text.PlainText
            objectName: "settings-group-title"
            Accessible.role: Accessible.Heading
            Accessible.name: group.title.toUpperCase()
            visible: group.title !== ""
            textStyle: AppTextStyles.eyebrow
            text: group.title.toUpperCase()
        }
    }

    Component {
        id: hairline

        SettingsHairline {}
    }
}
