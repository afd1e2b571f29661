pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One role's card: the comfort heroes (with heroes to try next), the meta
// picks and the areas to focus on. `card` is the data the goal-setting
// modes give (goalCardData); the tour anchors come with it.
Rectangle {
    id: root

    property var card: ({})
    readonly property GoalSettingCardController controller: GoalSettingCardController {
        card: root.card
    }

    function openHero(iconPath: string, name: string) {
        const dialog = heroDialog.createObject(root, { iconPath: iconPath, heroName: name }) as GoalHeroDialog;
        dialog.open();
    }

    objectName: "goalSettingCard." + (root.card.roleKey || "")
    implicitHeight: content.implicitHeight + 48
    color: AppColors.card
    border.width: 1
    border.color: "#29FFFFFF"

    Component {
        id: heroDialog

        GoalHeroDialog {
            onClosed: destroy()
        }
    }

    Column {
        id: content

        x: 24
        y: 24
        width: root.width - 48
        spacing: 20

        GoalCardTitle {
            objectName: "goalSettingCard.title"
            visible: (root.card.title || "").length > 0
            width: content.width
            iconPath: root.card.iconPath || ""
            text: root.card.title || ""
        }

        // Comfort heroes, or the role's meta picks standing in for them.
        Column {
            objectName: "goalSettingCard.comfort"
            visible: root.controller.showComfort
            width: content.width
            spacing: 10
            TourAnchor.key: root.card.comfortAnchor || ""

            GoalEyebrow {
                label: root.controller.comfortEyebrow
            }
            StyledText {
                visible: root.controller.comfortTiles.length === 0
                text: "No heroes played in this role"
                textStyle: DsType.body
                forcedColor: AppColors.textMuted
            }
            Flickable {
                width: content.width
                height: visible ? 64 : 0
                visible: root.controller.comfortTiles.length > 0
                contentWidth: comfortRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                opacity: root.controller.fallbackShown ? 0.85 : 1
                enabled: !root.controller.fallbackShown

                Row {
                    id: comfortRow

                    y: 6
                    spacing: 12

                    Repeater {
                        model: root.controller.comfortTiles

                        delegate: CustomHoverContainer {
                            id: comfortHover

                            required property var modelData

                            tooltipContent: modelData.tappable ? comfortTip : null

                            Component {
                                id: comfortTip

                                Column {
                                    spacing: 6
                                    HeroPortrait {
                                        size: 48
                                        iconPath: comfortHover.modelData.iconPath.length > 0 ? comfortHover.modelData.iconPath
                                                  : "qrc:/qt/qml/Quorvalis/Ui/assets/images/Background Image.png"
                                    }
                                    StyledText {
                                        text: comfortHover.modelData.name
                                        textFormat: Text.PlainText
                                        textStyle: AppTextStyles.hoverTooltipTitle
                                        width: 180
                                        elide: Text.ElideRight
                                    }
                                    StyledText {
                                        text: comfortHover.modelData.statsLine
                                        textFormat: Text.PlainText
                                        textStyle: AppTextStyles.hoverTooltipStats
                                    }
                                }
                            }

                            GoalHeroTile {
                                objectName: "goalSettingCard.comfortTile"
                                iconPath: comfortHover.modelData.iconPath
                                tag: comfortHover.modelData.tag
                                tappable: comfortHover.modelData.tappable
                                onTapped: {
                                    root.controller.heroTapped(comfortHover.modelData.name);
                                    root.openHero(comfortHover.modelData.iconPath, comfortHover.modelData.name);
                                }
                            }
                        }
                    }
                }
            }
            TryNextRow {
                width: content.width
                visible: root.controller.tryNextRole.length > 0
                role: root.controller.tryNextRole
                heroes: root.controller.heroes
                onHeroOpened: (iconPath, name) => root.openHero(iconPath, name)
            }
        }

        Column {
            objectName: "goalSettingCard.metaPicks"
            width: content.width
            spacing: 10
            TourAnchor.key: root.card.metaAnchor || ""

            Row {
                spacing: 8
                GoalEyebrow {
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Meta pick"
                }
                GoalTag {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Recommended"
                }
            }
            StyledText {
                visible: root.controller.metaTiles.length === 0
                text: "No meta recommendations available"
                textStyle: DsType.body
                forcedColor: AppColors.textMuted
            }
            Flickable {
                width: content.width
                height: visible ? 64 : 0
                visible: root.controller.metaTiles.length > 0
                contentWidth: metaRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                clip: true

                Row {
                    id: metaRow

                    y: 6
                    spacing: 12

                    Repeater {
                        model: root.controller.metaTiles

                        delegate: CustomHoverContainer {
                            id: metaHover

                            required property var modelData

                            tooltipContent: metaTip

                            Component {
                                id: metaTip

                                Column {
                                    spacing: 6
                                    HeroPortrait {
                                        size: 48
                                        iconPath: metaHover.modelData.iconPath
                                    }
                                    StyledText {
                                        text: metaHover.modelData.name
                                        textFormat: Text.PlainText
                                        textStyle: AppTextStyles.hoverTooltipTitle
                                        width: 180
                                        elide: Text.ElideRight
                                    }
                                }
                            }

                            GoalHeroTile {
                                objectName: "goalSettingCard.metaTile"
                                iconPath: metaHover.modelData.iconPath
                                tappable: true
                                onTapped: {
                                    root.controller.heroTapped(metaHover.modelData.name);
                                    root.openHero(metaHover.modelData.iconPath, metaHover.modelData.name);
                                }
                            }
                        }
                    }
                }
            }
        }

        Column {
            objectName: "goalSettingCard.areas"
            width: content.width
            spacing: 10
            TourAnchor.key: root.card.areasAnchor || ""

            StyledText {
                text: "Areas to focus on"
                textStyle: DsType.title
            }
            StyledText {
                visible: root.controller.areasLoading
                text: "Loading..."
                textStyle: DsType.body
                forcedColor: AppColors.textMuted
            }
            Repeater {
                model: root.controller.areasLoading ? [] : root.controller.verdicts

                delegate: GoalFocusVerdict {
                    required property var modelData

                    width: content.width
                    lead: modelData.lead
                    rest: modelData.rest
                }
            }
        }
    }
}
