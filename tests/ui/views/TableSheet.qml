pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The data table in its states: a long list that scrolls and loads more, a
// short one laid out flat, one loading its next page, and a narrow one.
Rectangle {
    id: sheet

    color: AppColors.background

    function makeRows(n) {
        const rows = [];
        for (let i = 0; i < n; ++i)
            rows.push(["Hero " + i, i % 2 ? "LOSS" : "WIN", (30 + i % 20) + ":0" + (i % 10), i + "/3/7"]);
        return rows;
    }

    readonly property var columns: [
        { label: "Hero", flex: 14, align: Text.AlignLeft, leftPadding: 50 },
        { label: "Result", flex: 8, align: Text.AlignHCenter },
        { label: "Duration", flex: 10, align: Text.AlignHCenter },
        { label: "K/D/A", flex: 10, align: Text.AlignHCenter }
    ]

    onWidthChanged: AppScale.windowSize = Qt.size(width, height)
    onHeightChanged: AppScale.windowSize = Qt.size(width, height)

    Component {
        id: textCell

        StyledText {
            property var value
            property int column
            property int row

            horizontalAlignment: column === 0 ? Text.AlignLeft : Text.AlignHCenter
            leftPadding: column === 0 ? 50 : 0
            text: String(value)
            textStyle: DsType.body
        }
    }

    CommonTableWidget {
        objectName: "table.long"
        x: 20
        y: 20
        width: 860
        columns: sheet.columns
        rows: sheet.makeRows(50)
        cell: textCell
        hasMore: true
        storageKey: "test_long_table"
        revealKey: "test.table.long"
    }
    CommonTableWidget {
        objectName: "table.six"
        x: 20
        y: 580
        width: 860
        columns: sheet.columns
        rows: sheet.makeRows(6)
        cell: textCell
        revealKey: "test.table.six"
    }
    CommonTableWidget {
        objectName: "table.loading"
        x: 900
        y: 20
        width: 520
        windowWidth: 1440
        columns: sheet.columns
        rows: sheet.makeRows(2)
        cell: textCell
        isLoadingMore: true
        hasMore: true
    }
    CommonTableWidget {
        objectName: "table.empty"
        x: 900
        y: 330
        width: 520
        columns: sheet.columns
        rows: []
        cell: textCell
        isLoadingMore: true
    }
    CommonTableWidget {
        objectName: "table.narrow"
        x: 900
        y: 480
        width: 520
        windowWidth: 935
        columns: sheet.columns
        rows: sheet.makeRows(3)
        cell: textCell
    }
}
