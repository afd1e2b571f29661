pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvalis.Ui

// The data table: a header of column labels and one row per record, built
// from the caller's cell component. Only the rows in view (and a little
// look-ahead) exist; near the end of a long list it asks for more, at most
// once per interval; the first rows enter one after another the first time.
Rectangle {
    id: root

    // Each column: { label, flex, align (Text.AlignLeft...), leftPadding,
    // rightPadding, topPadding, bottomPadding }.
    property var columns: []
    // The records in display order: an array or a model whose rows are
    // arrays of cell values (or maps holding them as `cells`, and the row's
    // accessible name as `name`).
    property var rows: []
    // Made once per cell with the properties `value`, `column` and `row`.
    property Component cell
    property string storageKey
    property bool hasMore: false
    property bool isLoadingMore: false
    property string revealKey
    // What assistive technology calls the list of rows.
    property string accessibleName
    // The window's width decides the sideways scroll.
    property real windowWidth: AppScale.windowSize.width

    readonly property int rowCount: list.count
    readonly property bool loadingRow: gate.showsLoadingRow(root.rowCount, root.isLoadingMore)
    readonly property bool scrolls: gate.scrolls(root.rowCount, root.loadingRow)
    readonly property bool narrow: gate.narrow(root.windowWidth)
    property int hoveredRow: -1
    property bool rowsAtRest: false
    property bool revealDone: false
    property int initialRowCount: -1
    readonly property real totalFlex: {
        let sum = 0;
        for (let i = 0; i < root.columns.length; ++i)
            sum += root.columns[i].flex;
        return Math.max(1, sum);
    }
    readonly property CommonTableLoadMore loadMoreGate: gate

    signal rowTapped(int index)
    signal loadMore

    implicitWidth: 900
    implicitHeight: body.height + 2 * 24 * AppScale.heightFactor
    color: AppColors.surface
    radius: 2

    Component.onCompleted: {
        root.initialRowCount = list.count;
        root.rowsAtRest = Entrance.seen(root.revealKey);
        if (!root.rowsAtRest)
            revealTimer.start();
        list.contentY = list.originY + gate.storedOffset(root.storageKey);
    }
    Component.onDestruction: gate.storeOffset(root.storageKey, list.contentY - list.originY)

    CommonTableLoadMore {
        id: gate

        objectName: "table-load-more"
        hasMore: root.hasMore
        isLoadingMore: root.isLoadingMore
        onLoadMore: root.loadMore()
    }
    Timer {
        id: revealTimer

        interval: gate.revealDoneMs
        onTriggered: root.revealDone = true
    }

    Flickable {
        id: sideways

        anchors.fill: parent
        anchors.leftMargin: 24 * AppScale.widthFactor
        anchors.rightMargin: 24 * AppScale.widthFactor
        anchors.topMargin: 24 * AppScale.heightFactor
        anchors.bottomMargin: 24 * AppScale.heightFactor
        clip: root.narrow
        interactive: root.narrow
        flickableDirection: Flickable.HorizontalFlick
        contentWidth: body.width
        contentHeight: body.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar {
            objectName: "table-horizontal-scrollbar"
            policy: root.narrow ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

        Column {
            id: body

            width: root.narrow ? 900 : sideways.width

            Row {
                id: header

                objectName: "table-header"
                width: body.width - (root.narrow ? 0 : 12)
                leftPadding: 20 * AppScale.widthFactor
                rightPadding: 20 * AppScale.widthFactor
                topPadding: 8
                bottomPadding: 8

                Repeater {
                    model: root.columns

                    Item {
                        id: headerCell

                        required property var modelData

                        width: (header.width - header.leftPadding - header.rightPadding) * headerCell.modelData.flex
                               / root.totalFlex
                        height: headerLabel.implicitHeight + headerLabel.topPadding + headerLabel.bottomPadding

                        Text {
                            id: headerLabel

                            width: parent.width
                            leftPadding: headerCell.modelData.leftPadding ?? 0
                            rightPadding: headerCell.modelData.rightPadding ?? 0
                            topPadding: headerCell.modelData.topPadding ?? 0
                            bottomPadding: headerCell.modelData.bottomPadding ?? 0
                            horizontalAlignment: headerCell.modelData.align ?? Text.AlignLeft
                            text: String(headerCell.modelData.label).toUpperCase()
                            font.family: AppTextStyles.chipAt(1).family
                            font.pixelSize: 10
                            font.weight: 600
                            font.letterSpacing: 0.8
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 13
                            color: AppColors.textBody
                        }
                    }
                }
            }

            ListView {
                id: list

                objectName: "table-rows"
                Accessible.role: Accessible.List
                Accessible.name: root.accessibleName
                width: body.width
                height: root.scrolls ? Math.min(gate.maxListHeight, list.contentHeight + list.bottomMargin)
                                     : list.contentHeight + list.bottomMargin
                rightMargin: 12
                interactive: root.scrolls
                clip: root.scrolls
                cacheBuffer: gate.lookAhead
                // A current item would be kept alive wherever the list scrolls.
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                model: root.rows
                // The loading row sits after the last row, inside the scrolled
                // extent. (Qt 6.4 makes a ListView footer outside the creation
                // context, which a bound component refuses.)
                bottomMargin: root.loadingRow ? loadingRow.height : 0
                onContentYChanged: gate.onScroll(list.contentY - list.originY,
                                                 list.contentHeight + list.bottomMargin - list.height)

                Item {
                    id: loadingRow

                    parent: list.contentItem
                    y: list.contentHeight
                    width: list.width - 12
                    height: loadingBar.height + 2 * 16 * AppScale.heightFactor
                    visible: root.loadingRow

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: AppColors.hairline
                    }
                    Rectangle {
                        id: loadingBar

                        objectName: "table-loading-row"
                        y: 16 * AppScale.heightFactor
                        width: parent.width
                        height: 24
                        radius: 2
                        color: AppColors.card
                    }
                }
                ScrollBar.vertical: ScrollBar {
                    objectName: "table-vertical-scrollbar"
                    policy: root.scrolls ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
                delegate: Item {
                    id: row

                    required property var modelData
                    required property int index
                    // A row is its cell list, or a keyed record holding it as `cells`.
                    readonly property var cells: Array.isArray(row.modelData) ? row.modelData
                        : row.modelData && row.modelData.cells ? row.modelData.cells : []
                    readonly property int delay: gate.revealDelay(row.index, root.initialRowCount)
                    readonly property bool highlighted: root.hoveredRow === row.index || row.activeFocus

                    objectName: "table-row-" + row.index
                    width: list.width - 12
                    height: cellsRow.implicitHeight
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Row
                    Accessible.name: !Array.isArray(row.modelData) && row.modelData && row.modelData.name
                                     ? String(row.modelData.name) : ""
                    Accessible.onPressAction: root.rowTapped(row.index)
                    Keys.onReturnPressed: root.rowTapped(row.index)
                    Keys.onEnterPressed: root.rowTapped(row.index)
                    Keys.onSpacePressed: root.rowTapped(row.index)

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                        onHoveredChanged: {
                            if (hovered)
                                root.hoveredRow = row.index;
                            else if (root.hoveredRow === row.index)
                                root.hoveredRow = -1;
                        }
                    }
                    TapHandler {
                        onTapped: root.rowTapped(row.index)
                    }

                    Reveal {
                        anchors.fill: parent
                        delay: Math.max(0, row.delay)
                        rise: 12
                        duration: gate.riseDurationMs
                        animate: row.delay >= 0 && !root.rowsAtRest && !root.revealDone

                        Rectangle {
                            objectName: "table-row-background"
                            width: row.width
                            height: row.height
                            color: row.highlighted ? AppColors.card : "transparent"
                        }
                        Rectangle {
                            width: row.width
                            height: 1
                            color: AppColors.hairline
                        }
                        Row {
                            id: cellsRow

                            width: row.width
                            leftPadding: 20 * AppScale.widthFactor
                            rightPadding: 20 * AppScale.widthFactor
                            topPadding: 16 * AppScale.heightFactor
                            bottomPadding: 16 * AppScale.heightFactor

                            Repeater {
                                model: root.columns.length

                                Item {
                                    id: slot

                                    required property int index
                                    property Item content: null

                                    width: (cellsRow.width - cellsRow.leftPadding - cellsRow.rightPadding)
                                           * root.columns[slot.index].flex / root.totalFlex
                                    height: slot.content ? slot.content.implicitHeight : 0

                                    function build() {
                                        if (slot.content)
                                            slot.content.destroy();
                                        slot.content = null;
                                        if (!root.cell || slot.index >= row.cells.length)
                                            return;
                                        // A cell component declared beside the table may still be
                                        // completing while the first rows are made.
                                        if (root.cell.status !== Component.Ready)
                                            return;
                                        slot.content = root.cell.createObject(slot, {
                                            value: row.cells[slot.index],
                                            column: slot.index,
                                            row: row.index,
                                            width: Qt.binding(() => slot.width)
                                        }) as Item;
                                    }

                                    Component.onCompleted: slot.build()
                                    Connections {
                                        target: row

                                        function onCellsChanged() {
                                            slot.build();
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
