pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "Try next": up to two heroes like the player's own top heroes of the role
// and better placed in the meta, with where the data comes from. Nothing
// while there is nothing to suggest.
Item {
    id: root

    property alias role: row.role
    property alias heroes: row.heroes
    readonly property TryNextRowController controller: TryNextRowController {
        id: row

        onHeroOpened: (heroId, name) => root.heroOpened(root.iconFor(heroId), name)
    }

    signal heroOpened(string iconPath, string name)

    function iconFor(heroId: int): string {
        for (const entry of row.entries) {
            if (entry.heroId === heroId)
                return entry.iconPath;
        }
        return "";
    }

    objectName: "goal-try-next-row"
    implicitHeight: row.hasEntries ? column.implicitHeight + 24 : 0
    height: implicitHeight

    Rectangle {
        id: panel

        visible: row.hasEntries
        width: root.width
        height: root.height
        color: "#FF0A111B"
        border.width: 1
        border.color: "#29FFFFFF"

        Column {
            id: column

            x: 12
            y: 12
            width: panel.width - 24
            spacing: 8

            StyledText {
                text: "Try next"
                textStyle: DsType.small
                forcedColor: AppColors.textMuted
            }
            Repeater {
                model: row.entries

                delegate: Item {
                    id: entry

                    required property var modelData
                    required property int index

                    objectName: "tryNext.entry"
                    width: column.width
                    height: 44
                    Accessible.role: Accessible.Button
                    Accessible.name: entry.modelData.accessibleLabel
                    Accessible.onPressAction: row.tap(entry.index)

                    HoverHandler {
                        id: entryHover

                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        onTapped: row.tap(entry.index)
                    }
                    HeroPortrait {
                        id: portrait

                        size: 40
                        iconPath: entry.modelData.iconPath
                        alignment: Qt.point(0, -1)
                        Accessible.ignored: true
                    }
                    Column {
                        x: portrait.width + 10
                        width: entry.width - x
                        Accessible.ignored: true

                        Row {
                            width: parent.width
                            spacing: 8

                            StyledText {
                                id: heroLine

                                objectName: "tryNext.heroLine"
                                width: Math.min(implicitWidth, parent.width - rank.width - 8)
                                text: entry.modelData.name + "  Plays like " + entry.modelData.anchorName
                                textFormat: Text.PlainText
                                textStyle: DsType.small
                                font.bold: true
                                forcedColor: entryHover.hovered ? AppColors.accent : AppColors.textPrimary
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                wrapMode: Text.NoWrap
                            }
                            StyledText {
                                id: rank

                                visible: entry.modelData.rankText.length > 0
                                width: visible ? implicitWidth : 0
                                text: entry.modelData.rankText
                                textFormat: Text.PlainText
                                textStyle: GoalType.tagNumber
                            }
                        }
                        StyledText {
                            width: parent.width
                            text: entry.modelData.reasonLine
                            textFormat: Text.PlainText
                            textStyle: DsType.small
                            forcedColor: AppColors.textMuted
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            wrapMode: Text.NoWrap
                        }
                    }
                }
            }
            StyledText {
                objectName: "tryNext.footnote"
                visible: row.footnote.length > 0
                width: column.width
                text: row.footnote
                textFormat: Text.PlainText
                textStyle: GoalType.tag
                forcedColor: AppColors.textMuted
                wrapMode: Text.Wrap
            }
        }
    }
}
