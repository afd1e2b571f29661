pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// The card beside an anchored stop: title, body and the tour's buttons. A
// button whose action is null is not shown.
Rectangle {
    id: root

    property string title
    property string body
    property string primaryLabel: "Next"
    property var primaryAction: null
    property var backAction: null
    readonly property string backLabel: "Back"
    property var skipAction: null

    readonly property real pad: 16 * AppScale.widthFactor

    implicitHeight: column.implicitHeight + 2 * root.pad
    color: "#FF0A111B"
    border.width: 1
    border.color: "#FF3D8BFF"
    radius: 2

    ColumnLayout {
        id: column

        x: root.pad
        y: root.pad
        width: root.width - 2 * root.pad
        spacing: 0

        StyledText {
            objectName: "tourCard.title"
            Layout.fillWidth: true
            textStyle: DsType.title.withPixelSize(17 * AppScale.textFactor)
            wrapMode: Text.WordWrap
            text: root.title
        }
        Item {
            implicitHeight: 8 * AppScale.heightFactor
        }
        StyledText {
            objectName: "tourCard.body"
            Layout.fillWidth: true
            textStyle: DsType.body.withPixelSize(12 * AppScale.textFactor)
            wrapMode: Text.WordWrap
            text: root.body
        }
        Item {
            implicitHeight: 14 * AppScale.heightFactor
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            TourTextButton {
                objectName: "tourCard.skip"
                visible: root.skipAction !== null
                text: qsTr("Skip tour")
                action: root.skipAction
            }
            Item {
                Layout.fillWidth: true
            }
            TourTextButton {
                objectName: "tourCard.back"
                visible: root.backAction !== null
                text: root.backLabel
                action: root.backAction
            }
            Item {
                visible: root.backAction !== null && root.primaryAction !== null
                implicitWidth: 8 * AppScale.widthFactor
            }
            CustomButton {
                objectName: "tourCard.primary"
                visible: root.primaryAction !== null
                size: ButtonStyles.Small
                text: root.primaryLabel
                action: root.primaryAction
            }
        }
    }
}
