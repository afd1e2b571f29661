pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Shapes

// "Quorvalis is already running": what happened, what to try, and Quit.
Item {
    id: screen

    required property string lockFileName
    // headline, explanation, whatToTry, steps (three lines), boxLabel
    required property var texts

    signal quitRequested

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(480, screen.width)
        spacing: 0

        Item {
            // Rounded warning sign, 48 px, amber.
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            Shape {
                anchors.fill: parent
                ShapePath {
                    fillColor: Material.color(Material.Amber)
                    strokeColor: Material.color(Material.Amber)
                    strokeWidth: 4
                    joinStyle: ShapePath.RoundJoin
                    startX: 24; startY: 6
                    PathLine { x: 45; y: 42 }
                    PathLine { x: 3; y: 42 }
                    PathLine { x: 24; y: 6 }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 15
                text: "!"
                font.pixelSize: 24
                font.bold: true
                color: "#1C1B1F"
            }
        }

        Label {
            objectName: "storageLockedHeadline"
            Layout.topMargin: 16
            Layout.fillWidth: true
            text: screen.texts.headline
            font.pixelSize: 24
            wrapMode: Text.Wrap
        }
        Label {
            Layout.topMargin: 12
            Layout.fillWidth: true
            text: screen.texts.explanation
            wrapMode: Text.Wrap
        }
        Label {
            Layout.topMargin: 16
            text: screen.texts.whatToTry
            font.weight: Font.Bold
        }
        Repeater {
            model: screen.texts.steps
            delegate: Label {
                required property string modelData
                required property int index
                objectName: "storageLockedStep" + index
                Layout.topMargin: index === 0 ? 8 : 0
                Layout.fillWidth: true
                text: modelData
                wrapMode: Text.Wrap
            }
        }
        RowLayout {
            Layout.topMargin: 24
            spacing: 12
            Button {
                objectName: "storageLockedQuit"
                // Enter or Space quits at once, as the only thing to do here.
                focus: true
                text: qsTr("Quit")
                icon.source: "data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'><path d='M3 3l10 10M13 3L3 13' stroke='white' stroke-width='2' stroke-linecap='round'/></svg>"
                icon.width: 16
                icon.height: 16
                flat: true
                background: Rectangle {
                    implicitHeight: 40
                    radius: 20
                    color: "transparent"
                    border.width: 1
                    border.color: Material.color(Material.Grey, Material.Shade500)
                }
                onClicked: screen.quitRequested()
            }
            Label {
                objectName: "storageLockedBox"
                text: screen.texts.boxLabel
                font.pixelSize: 10
                color: Qt.rgba(1, 1, 1, 0.38)
            }
        }
    }
}
