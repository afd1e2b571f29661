pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// What the profile will offer once there are matches to read: no match data
// yet, or match data kept private. Its feature cards stand one, two or four
// to a row by the window's width, each row centred.
CustomContainer {
    id: root

    required property NoMatchDataController controller
    property bool isNoData: true

    readonly property var texts: root.controller.texts(root.isNoData)
    readonly property var cards: root.texts.cards
    readonly property real contentWidth: Math.max(0, root.width - 2 * root.horizontalPadding)
    readonly property var cardSize: root.controller.cardSize(AppScale.windowSize.width, root.contentWidth,
                                                             AppScale.widthFactor)
    readonly property real cardGap: AppDimensions.spaceXl

    showGradient: true
    innerShadow: true
    verticalPadding: 48 * AppScale.heightFactor
    alignment: Qt.AlignHCenter | Qt.AlignTop

    Column {
        width: root.contentWidth

        StyledText {
            objectName: "noMatchData.title"
            width: parent.width
            text: root.texts.title
            textStyle: AppTextStyles.summaryCardTitle
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item {
            width: 1
            height: 16 * AppScale.heightFactor
        }
        StyledText {
            objectName: "noMatchData.description"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, AppDimensions.emptyStateDescriptionWidth)
            text: root.texts.description
            textStyle: AppTextStyles.sessionHeadingSubTitle
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item {
            width: 1
            height: 32 * AppScale.heightFactor
        }
        Column {
            objectName: "noMatchData.cards"
            width: parent.width
            spacing: root.cardGap

            Repeater {
                model: Math.ceil(root.cards.length / root.cardSize.perRow)

                Row {
                    id: cardRow

                    required property int index

                    objectName: "noMatchData.cardRow" + cardRow.index
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: root.cardGap

                    Repeater {
                        model: root.cards.slice(cardRow.index * root.cardSize.perRow,
                                                (cardRow.index + 1) * root.cardSize.perRow)

                        FeatureCard {
                            required property var modelData

                            objectName: "noMatchData.card"
                            width: root.cardSize.width
                            height: root.cardSize.height
                            iconAsset: modelData.icon
                            title: modelData.title
                            description: modelData.description
                        }
                    }
                }
            }
        }
        Item {
            width: 1
            height: 32 * AppScale.heightFactor
        }
        CustomButton {
            objectName: "noMatchData.button"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.texts.button
            action: () => root.controller.cardAction(root.isNoData)
        }
        Item {
            width: 1
            height: 12 * AppScale.heightFactor
        }
        StyledText {
            objectName: "noMatchData.footer"
            width: parent.width
            text: root.texts.footer
            textStyle: AppTextStyles.attributionText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }
}
