pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The change of a score, up in green or down in red, "with" the product.
Rectangle {
    id: root

    property string delta
    property bool positive: true
    readonly property color tone: root.positive ? AppColors.positive : AppColors.negative

    implicitWidth: content.implicitWidth + 16
    implicitHeight: content.implicitHeight + 8
    radius: 2
    border.color: root.tone
    border.width: 1
    color: Qt.rgba(root.tone.r * 0.1 + AppColors.card.r * 0.9, root.tone.g * 0.1 + AppColors.card.g * 0.9,
                   root.tone.b * 0.1 + AppColors.card.b * 0.9, 1)

    Row {
        id: content

        anchors.centerIn: parent

        TintedSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            rotation: root.positive ? 0 : 180
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow-up.svg"
            color: root.tone
        }
        Item {
            width: 4
            height: 1
        }
        TabularText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.delta
            textStyle: {
                const style = DsType.smallTabular.withColor(root.tone);
                style.weight = 600;
                return style;
            }
        }
        Item {
            width: 6
            height: 1
        }
        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            text: "with"
            textStyle: DsType.small
        }
        Item {
            width: 4
            height: 1
        }
        QuorvalisMark {
            anchors.verticalCenter: parent.verticalCenter
            size: 12
            color: AppColors.textPrimary
        }
        Item {
            width: 4
            height: 1
        }
        TintedSvg {
            objectName: "score-delta-wordmark"
            anchors.verticalCenter: parent.verticalCenter
            height: 10
            width: 90
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/quorvalis_name_logo.svg"
            color: AppColors.textPrimary
        }
    }
}
