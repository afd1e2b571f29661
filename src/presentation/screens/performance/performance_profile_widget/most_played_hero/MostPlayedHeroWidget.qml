pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quorvalis.Ui

// The most played heroes table: a header of six columns and one row per hero
// in the order given. Beyond six rows the rows scroll in a list at most
// 384 px high; a panel narrower than the table's 900 px scrolls it sideways.
PerfPanel {
    id: root

    // MostPlayedHeroesData.rows of the heroes in display order.
    property var heroes: []

    readonly property int maxPlainRows: 6
    readonly property real minTableWidth: 900
    readonly property real maxListHeight: 384
    readonly property var columns: MostPlayedHeroesTable.columns
    readonly property int rowCount: Array.isArray(root.heroes) ? root.heroes.length : 0
    readonly property bool listed: root.rowCount > root.maxPlainRows
    readonly property bool sideways: root.width - root.leftInset - root.rightInset < root.minTableWidth
    // Decided once, before the first row is made: rows of a table already
    // seen in this run stand at rest.
    readonly property bool rowsAtRest: Entrance.seen("performance.most_played_heroes")
    readonly property color labelColor: "#7088A8"

    leftInset: 24
    topInset: 20
    rightInset: 24
    bottomInset: 16

    // A column's share of a row's inner width.
    function columnWidth(inner: real, column: int): real {
        return inner * root.columns[column].flex / MostPlayedHeroesTable.totalFlex;
    }

    // One hero: portrait, name and role icons, then the five figures. Lit
    // under the pointer; it has no action.
    Component {
        id: tableRow

        Item {
            id: row

            required property var modelData
            required property int index
            readonly property var cells: row.modelData && Array.isArray(row.modelData.cells) ? row.modelData.cells : []
            readonly property var roles: row.modelData && Array.isArray(row.modelData.roles) ? row.modelData.roles : []
            readonly property int delay: Entrance.delayOrNone(row.index, 30, root.maxPlainRows, 0)
            readonly property bool hovered: hover.hovered

            objectName: "mostPlayedHeroes.row" + row.index
            width: table.width
            height: cellsRow.implicitHeight

            HoverHandler {
                id: hover
            }
            Reveal {
                anchors.fill: parent
                delay: Math.max(0, row.delay)
                rise: 8
                duration: 220
                animate: row.delay >= 0 && !root.rowsAtRest
                replayOnEntrance: row.delay >= 0

                Rectangle {
                    objectName: "mostPlayedHeroes.rowBackground"
                    width: row.width
                    height: row.height
                    color: row.hovered ? "#0F1725" : "transparent"
                }
                Rectangle {
                    width: row.width
                    height: 1
                    color: "#14FFFFFF"
                }
                Row {
                    id: cellsRow

                    readonly property real inner: cellsRow.width - cellsRow.leftPadding - cellsRow.rightPadding

                    width: row.width
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 11
                    bottomPadding: 11

                    Row {
                        objectName: "mostPlayedHeroes.heroCell"
                        width: root.columnWidth(cellsRow.inner, 0)
                        spacing: 12

                        Item {
                            width: 40
                            height: 40

                            HeroPortrait {
                                objectName: "mostPlayedHeroes.portrait"
                                anchors.fill: parent
                                visible: !portraitMissing.visible
                                iconPath: row.modelData ? row.modelData.portrait : ""
                                size: 40
                            }
                            Rectangle {
                                id: portraitMissing

                                objectName: "mostPlayedHeroes.portraitMissing"
                                anchors.fill: parent
                                radius: 2
                                visible: !row.modelData || String(row.modelData.portrait).length === 0
                                color: "#1E293B"

                                TintedSvg {
                                    anchors.centerIn: parent
                                    width: 20
                                    height: 20
                                    source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/person.svg"
                                    color: "#94A3B8"
                                }
                            }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, parent.width - 52)
                            spacing: 2

                            StyledText {
                                objectName: "mostPlayedHeroes.name"
                                width: parent.width
                                text: row.modelData ? row.modelData.hero : ""
                                textStyle: PerfType.bodyStrong
                                wrapMode: Text.NoWrap
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                            Row {
                                objectName: "mostPlayedHeroes.roles"
                                height: 14

                                Repeater {
                                    model: row.roles

                                    Row {
                                        id: role

                                        required property var modelData
                                        required property int index

                                        StyledText {
                                            objectName: "mostPlayedHeroes.roleSeparator"
                                            visible: role.index > 0
                                            anchors.verticalCenter: parent.verticalCenter
                                            leftPadding: 4
                                            rightPadding: 4
                                            text: "/"
                                            textStyle: AppTextStyles.smallAt(1)
                                            forcedColor: root.labelColor
                                        }
                                        Item {
                                            objectName: "mostPlayedHeroes.roleIcon"
                                            width: 14
                                            height: 14

                                            TintedSvg {
                                                anchors.fill: parent
                                                visible: String(role.modelData).length > 0
                                                source: String(role.modelData)
                                                color: root.labelColor
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Repeater {
                        model: root.columns.length - 1

                        StyledText {
                            id: cell

                            required property int index

                            objectName: "mostPlayedHeroes.cell" + (cell.index + 1)
                            anchors.verticalCenter: parent.verticalCenter
                            width: root.columnWidth(cellsRow.inner, cell.index + 1)
                            text: cell.index < row.cells.length ? String(row.cells[cell.index]) : ""
                            textStyle: PerfType.number
                            forcedColor: "#C5DCFF"
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.NoWrap
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }

    Column {
        width: parent.width
        spacing: 16

        PerfPanelHeading {
            width: parent.width
            eyebrow: qsTr("Top picks")
            title: qsTr("Most played heroes")
        }
        Flickable {
            id: scroller

            objectName: "mostPlayedHeroes.sideways"
            width: parent.width
            height: table.height + (root.sideways ? 10 : 0)
            contentWidth: table.width
            contentHeight: table.height
            interactive: root.sideways
            clip: root.sideways
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.horizontal: ScrollBar {
                objectName: "mostPlayedHeroes.horizontalScrollBar"
                policy: root.sideways ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
            }

            Column {
                id: table

                objectName: "mostPlayedHeroes.table"
                width: Math.max(root.minTableWidth, scroller.width)

                Row {
                    id: header

                    readonly property real inner: header.width - header.leftPadding - header.rightPadding

                    objectName: "mostPlayedHeroes.header"
                    width: table.width
                    leftPadding: 12
                    rightPadding: 12
                    bottomPadding: 10

                    Repeater {
                        model: root.columns

                        StyledText {
                            id: label

                            required property var modelData
                            required property int index

                            width: root.columnWidth(header.inner, label.index)
                            leftPadding: label.modelData.leftInset
                            text: String(label.modelData.label).toUpperCase()
                            textStyle: AppTextStyles.eyebrowAt(1)
                            forcedColor: root.labelColor
                            horizontalAlignment: label.modelData.align === Qt.AlignLeft ? Text.AlignLeft
                                                                                         : Text.AlignHCenter
                            wrapMode: Text.NoWrap
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                    }
                }
                // Six rows or fewer: a plain column.
                Column {
                    objectName: "mostPlayedHeroes.plainRows"
                    width: table.width
                    visible: !root.listed

                    Repeater {
                        model: root.listed ? 0 : root.heroes

                        delegate: tableRow
                    }
                }
                // More: a list built as it scrolls, its thumb always shown.
                ListView {
                    id: list

                    objectName: "mostPlayedHeroes.list"
                    width: table.width
                    height: root.listed ? Math.min(root.maxListHeight, list.contentHeight) : 0
                    visible: root.listed
                    clip: true
                    currentIndex: -1
                    boundsBehavior: Flickable.StopAtBounds
                    model: root.listed ? root.heroes : 0
                    ScrollBar.vertical: ScrollBar {
                        objectName: "mostPlayedHeroes.verticalScrollBar"
                        policy: ScrollBar.AlwaysOn
                    }
                    delegate: tableRow
                }
            }
        }
    }
}
