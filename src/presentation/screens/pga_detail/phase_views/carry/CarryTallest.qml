import QtQuick

// The implicit height of the tallest item a Repeater made: the height a row
// of cells stretches to.
QtObject {
    property Repeater repeater: null
    readonly property real height: {
        let tallest = 0;
        if (!repeater)
            return tallest;
        for (let i = 0; i < repeater.count; ++i) {
            const cell = repeater.itemAt(i);
            if (cell)
                tallest = Math.max(tallest, cell.implicitHeight);
        }
        return tallest;
    }
}
