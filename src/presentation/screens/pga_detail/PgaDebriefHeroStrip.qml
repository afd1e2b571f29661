pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The hero strip: portrait, name, role and side; the K/D/A and match time
// tiles; the result with the score of both teams, the player's first.
Rectangle {
    id: root

    property PgaDebriefController controller
    readonly property color resultColor: PgaV3BadgeLook.resultColour(root.controller.isWin)
    readonly property real columnWidth: (root.width - 2 - 2 * 10) / 3

    implicitHeight: 72 + 2
    color: AppColors.card
    radius: 2
    border.width: 1
    border.color: AppColors.hairline

    component FitText: StyledText {
        id: fit

        property real available: 0

        maximumLineCount: 1
        transformOrigin: Item.Center
        scale: fit.implicitWidth > 0 && fit.available > 0 ? Math.min(1, fit.available / fit.implicitWidth) : 1
    }

    component StatTile: Column {
        id: tile

        property string label
        default property alias value: valueHolder.data

        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Item {
            id: valueHolder

            width: tile.width
            height: childrenRect.height
        }
        FitText {
            width: tile.width
            available: tile.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.label
            textStyle: PgaV3TextStyles.label()
        }
    }

    Row {
        anchors.fill: parent
        anchors.margins: 1

        // Hero
        Item {
            width: root.columnWidth
            height: parent.height

            PgaV3HeroPortrait {
                id: portrait

                objectName: "debrief-hero-portrait"
                x: 20
                size: 72
                initials: root.controller.heroInitials
                iconUrl: root.controller.heroIconUrl
            }
            Column {
                id: heroTexts

                anchors.left: portrait.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                FitText {
                    objectName: "debrief-hero-name"
                    available: heroTexts.width
                    transformOrigin: Item.Left
                    text: root.controller.heroName
                    textStyle: DsType.title
                }
                StyledText {
                    objectName: "debrief-role-label"
                    text: root.controller.roleLabel
                    textStyle: DsType.eyebrow()
                }
                PgaV3Pill {
                    objectName: "debrief-team-chip"
                    visible: root.controller.team.length > 0
                    label: root.controller.radiantTeam ? "Radiant" : "Dire"
                    variant: root.controller.radiantTeam ? PgaV3PillVariant.Win : PgaV3PillVariant.Loss
                }
            }
        }
        Item {
            width: 10
            height: parent.height

            PgaV3Divider {
                x: 4.5
            }
        }
        // Figures
        Row {
            width: root.columnWidth
            height: parent.height
            leftPadding: 10
            rightPadding: 10
            spacing: 10

            StatTile {
                objectName: "debrief-kda-tile"
                width: (root.columnWidth - 30) / 2
                label: "K / D / A"

                Row {
                    id: kda

                    objectName: "debrief-kda"
                    anchors.horizontalCenter: parent.horizontalCenter
                    scale: implicitWidth > 0 ? Math.min(1, parent.width / implicitWidth) : 1

                    Repeater {
                        model: [root.controller.kills, "/", root.controller.deaths, "/", root.controller.assists]

                        StyledText {
                            required property var modelData
                            required property int index

                            text: modelData
                            textStyle: PgaV3TextStyles.numberLg(index % 2 === 1 ? AppColors.textMuted : undefined)
                        }
                    }
                }
            }
            StatTile {
                objectName: "debrief-time-tile"
                width: (root.columnWidth - 30) / 2
                label: "MATCH TIME"

                FitText {
                    objectName: "debrief-match-time"
                    width: parent.width
                    available: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: root.controller.durationLabel
                    textStyle: PgaV3TextStyles.numberLg()
                }
            }
        }
        Item {
            width: 10
            height: parent.height

            PgaV3Divider {
                x: 4.5
            }
        }
        // Result
        Item {
            width: root.columnWidth
            height: parent.height

            Rectangle {
                id: badge

                objectName: "debrief-result-badge"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: badgeContent.implicitWidth + 24
                height: badgeContent.implicitHeight + 12
                color: "transparent"
                radius: 2
                border.width: 1
                border.color: root.resultColor
                transformOrigin: Item.Right
                scale: Math.min(1, (parent.width - 20) / badge.width)

                Column {
                    id: badgeContent

                    anchors.centerIn: parent
                    spacing: 4

                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter

                        StyledText {
                            objectName: "debrief-own-score"
                            text: root.controller.ownScore
                            textStyle: PgaV3TextStyles.numberXl(root.resultColor)
                        }
                        StyledText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: " : "
                            textStyle: PgaV3TextStyles.numberXl(AppColors.textMuted)
                        }
                        StyledText {
                            objectName: "debrief-enemy-score"
                            text: root.controller.enemyScore
                            textStyle: PgaV3TextStyles.numberXl(root.resultColor)
                        }
                    }
                    StyledText {
                        objectName: "debrief-result-text"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.controller.resultText
                        textStyle: DsType.eyebrow(root.resultColor)
                    }
                }
            }
        }
    }
}
