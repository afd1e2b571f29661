pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One cell of the match history table, drawn from the cell map that
// GameHistoryData gives for its column. Every server text is plain text.
Item {
    id: cell

    property var value: ({})
    property int column: 0
    property int row: 0
    readonly property string kind: cell.value && cell.value.kind ? String(cell.value.kind) : ""
    readonly property url iconBase: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/"

    objectName: "historyCell-" + cell.kind
    implicitHeight: Math.max(40, body.implicitHeight)

    Item {
        id: body

        anchors.fill: parent
        implicitHeight: cell.kind === "hero" ? heroCell.implicitHeight
                      : cell.kind === "dateTime" ? dateColumn.implicitHeight : 24

        // Hero: icon with the faction badge, the name with role and facet
        // icons, and the copyable id under it.
        Row {
            id: heroCell

            visible: cell.kind === "hero"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12

            Item {
                width: 40
                height: 40

                HeroPortrait {
                    objectName: "historyHeroIcon"
                    size: 40
                    iconPath: cell.kind === "hero" ? cell.value.heroIcon : ""
                }
                Item {
                    objectName: "historyFaction"
                    x: -4
                    y: -4
                    width: 16
                    height: 16
                    Accessible.name: cell.kind === "hero" ? cell.value.faction : ""

                    TintedSvg {
                        anchors.fill: parent
                        source: cell.iconBase + (cell.value.isRadiant ? "leaf.svg" : "red_leaf.svg")
                        color: cell.value.isRadiant ? AppColors.positive : AppColors.negative
                    }
                    Text {
                        anchors.centerIn: parent
                        text: cell.kind === "hero" ? cell.value.factionLetter : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 8
                        font.weight: Font.Bold
                        color: AppColors.background
                    }
                }
            }
            Column {
                width: Math.max(0, heroCell.width - 52)
                spacing: 2

                Row {
                    width: parent.width
                    spacing: 6

                    StyledText {
                        objectName: "historyHeroName"
                        width: Math.min(implicitWidth, parent.width - 48)
                        text: cell.kind === "hero" ? cell.value.heroName : ""
                        textFormat: Text.PlainText
                        textStyle: DsType.body
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Image {
                        visible: cell.kind === "hero" && String(cell.value.roleIcon).length > 0
                        width: 16
                        height: 16
                        sourceSize.width: 32
                        sourceSize.height: 32
                        source: visible ? cell.value.roleIcon : ""
                    }
                    Item {
                        visible: cell.kind === "hero" && cell.value.hasFacet === true
                        width: 16
                        height: 16

                        Image {
                            id: facetIcon

                            anchors.fill: parent
                            sourceSize.width: 32
                        sourceSize.height: 32
                            source: parent.visible ? cell.value.facetIcon : ""
                        }
                        TintedSvg {
                            anchors.fill: parent
                            visible: facetIcon.status !== Image.Ready
                            source: cell.iconBase + "person.svg"
                            color: AppColors.textMuted
                        }
                    }
                }
                CopyableMatchIdView {
                    width: parent.width
                    matchId: cell.kind === "hero" ? String(cell.value.matchId) : ""
                }
            }
        }

        PgaV3ResultTag {
            objectName: "historyResult"
            visible: cell.kind === "result"
            anchors.centerIn: parent
            won: cell.kind === "result" && cell.value.won === true
        }

        Row {
            visible: cell.kind === "duration"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 6

            TintedSvg {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                source: cell.iconBase + "schedule.svg"
                color: AppColors.textMuted
            }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, cell.width - 20)
                text: cell.kind === "duration" ? cell.value.text : ""
                textFormat: Text.PlainText
                textStyle: DsType.body
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        StyledText {
            objectName: "historyText-" + cell.kind
            visible: cell.kind === "kda" || cell.kind === "netWorth"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            horizontalAlignment: Text.AlignHCenter
            text: visible ? cell.value.text : ""
            textFormat: Text.PlainText
            textStyle: AppTextStyles.number
            forcedColor: cell.kind === "netWorth" ? AppColors.positive : undefined
            elide: Text.ElideRight
            maximumLineCount: 1
        }

        Row {
            objectName: "historyCoached"
            visible: cell.kind === "coached"
            anchors.centerIn: parent
            spacing: 6

            TintedSvg {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                source: cell.iconBase + (cell.value.coached ? "thumb_up.svg" : "thumb_down.svg")
                color: cell.value.coached ? AppColors.positive : AppColors.negative
            }
            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                text: cell.kind === "coached" ? cell.value.text : ""
                textStyle: DsType.body
                forcedColor: cell.value.coached ? AppColors.positive : AppColors.negative
            }
        }

        Row {
            objectName: "historyScore"
            visible: cell.kind === "score"
            anchors.centerIn: parent
            spacing: 4

            StyledText {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, cell.width - 20)
                text: cell.kind === "score" ? cell.value.text : ""
                textFormat: Text.PlainText
                textStyle: AppTextStyles.number
                forcedColor: cell.value.up ? AppColors.positive : AppColors.negative
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            TintedSvg {
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                source: cell.iconBase + (cell.value.up ? "arrow-up.svg" : "arrow-down.svg")
                color: cell.value.up ? AppColors.positive : AppColors.negative
            }
        }

        Column {
            id: dateColumn

            visible: cell.kind === "dateTime"
            anchors.centerIn: parent
            width: parent.width
            spacing: 2

            StyledText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: cell.kind === "dateTime" ? cell.value.date : ""
                textFormat: Text.PlainText
                textStyle: DsType.body
                elide: Text.ElideRight
            }
            StyledText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: cell.kind === "dateTime" ? cell.value.time : ""
                textFormat: Text.PlainText
                textStyle: DsType.small
                forcedColor: AppColors.textMuted
                elide: Text.ElideRight
            }
        }
    }
}
