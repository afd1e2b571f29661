import QtQuick
import Quorvalis.Ui

// Lays its tiles out in even rows: as many columns as keep each tile at
// least minTileWidth wide, equal widths within a row, and, with stretchRows,
// the height of the row's tallest tile. Tiles are its children (a Repeater
// among them places its items here too).
Item {
    id: root

    property int maxColumns: 1
    property real minTileWidth: 0
    property bool stretchRows: false
    readonly property int columns: ScGrid.columns(root.width, root.maxColumns, root.minTileWidth)
    property int tileCount: 0
    // Tiles whose height changes are followed.
    property var watched: []

    function tiles() {
        const out = [];
        for (let i = 0; i < root.children.length; ++i) {
            const child = root.children[i];
            // A Repeater is a child too, but it only makes tiles.
            if (child.delegate === undefined)
                out.push(child);
        }
        return out;
    }

    function relayout() {
        const tiles = root.tiles();
        for (const tile of tiles) {
            if (!root.watched.includes(tile)) {
                root.watched.push(tile);
                tile.implicitHeightChanged.connect(root.scheduleLayout);
            }
        }
        root.watched = root.watched.filter(tile => tiles.includes(tile));
        const gap = ScGrid.gap;
        let next = 0;
        let y = 0;
        for (const size of ScGrid.rowSizes(tiles.length, root.columns)) {
            const row = tiles.slice(next, next + size);
            next += size;
            const width = (root.width - (size - 1) * gap) / size;
            let tallest = 0;
            for (const tile of row)
                tallest = Math.max(tallest, tile.implicitHeight);
            row.forEach((tile, i) => {
                tile.x = i * (width + gap);
                tile.y = y;
                tile.width = width;
                tile.height = root.stretchRows ? tallest : tile.implicitHeight;
            });
            y += tallest + gap;
        }
        root.tileCount = tiles.length;
        root.implicitHeight = tiles.length > 0 ? y - gap : 0;
    }

    // At once, so tiles never show a frame at their old places; nothing is
    // laid out while the grid is being torn down.
    function scheduleLayout() {
        if (root.alive)
            root.relayout();
    }

    property bool alive: true

    visible: root.tileCount > 0
    height: root.implicitHeight

    onChildrenChanged: root.scheduleLayout()
    onWidthChanged: root.scheduleLayout()
    onColumnsChanged: root.scheduleLayout()
    onStretchRowsChanged: root.scheduleLayout()
    Component.onCompleted: root.relayout()
    Component.onDestruction: root.alive = false
}
