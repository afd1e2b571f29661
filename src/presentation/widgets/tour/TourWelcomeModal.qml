pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Quorvalis.Ui

// The tour's first stop: a card in the middle of the dimmed window.
Rectangle {
    id: root

    property string title
    property string body
    property string primaryLabel: "Next"
    property var primaryAction: null
    property var skipAction: null

    readonly property real pad: 22

    width: Math.min(420 * AppScale.widthFactor, parent ? parent.width - 2 * 24 * AppScale.widthFactor : 420)
    implicitHeight: column.implicitHeight + 2 * root.pad
    color: "#FF0A111B"
    radius: 2

    ColumnLayout {
        id: column

        x: root.pad
        y: root.pad
        width: root.width - 2 * root.pad
        spacing: 0

        StyledText {
            objectName: "tourWelcome.title"
            Layout.fillWidth: true
            textStyle: DsType.title.withPixelSize(19 * AppScale.textFactor)
            wrapMode: Text.WordWrap
            text: root.title
        }
        Item {
            implicitHeight: 12
        }
        StyledText {
            objectName: "tourWelcome.body"
            Layout.fillWidth: true
            textStyle: DsType.body.withPixelSize(13 * AppScale.textFactor)
            wrapMode: Text.WordWrap
            text: root.body
        }
        Item {
            implicitHeight: 18
        }
        RowLayout {
            Layout.fillWidth: true

            TourTextButton {
                objectName: "tourWelcome.skip"
                text: qsTr("Skip tour")
                action: root.skipAction
            }
            Item {
                Layout.fillWidth: true
            }
            CustomButton {
                objectName: "tourWelcome.primary"
                text: root.primaryLabel
                action: root.primaryAction
            }
        }
    }
}
