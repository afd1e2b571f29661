pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One of the no-data card's feature cards: an icon, a title of at most two
// lines and a description of at most three, on glass.
CustomContainer {
    id: root

    property url iconAsset
    property string title
    property string description

    glass: true
    borderColor: "#14FFFFFF"
    verticalPadding: 16 * AppScale.widthFactor
    horizontalPadding: 16 * AppScale.widthFactor
    alignment: Qt.AlignHCenter | Qt.AlignTop

    Column {
        width: root.width - 2 * root.horizontalPadding
        height: root.height - 2 * root.verticalPadding

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48

            TintedSvg {
                objectName: "featureCard.icon"
                anchors.centerIn: parent
                width: 24
                height: 24
                source: root.iconAsset
            }
        }
        Item {
            width: 1
            height: 12 * AppScale.heightFactor
        }
        StyledText {
            id: heading

            objectName: "featureCard.title"
            width: parent.width
            leftPadding: 10 * AppScale.widthFactor
            rightPadding: 10 * AppScale.widthFactor
            bottomPadding: 4 * AppScale.heightFactor
            text: root.title
            textStyle: AppTextStyles.roleCardTitle
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item {
            width: 1
            height: 4 * AppScale.heightFactor
        }
        StyledText {
            objectName: "featureCard.description"
            width: parent.width
            height: Math.max(0, parent.height - 48 - 16 * AppScale.heightFactor - heading.height)
            text: root.description
            textStyle: AppTextStyles.attributionText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
}
