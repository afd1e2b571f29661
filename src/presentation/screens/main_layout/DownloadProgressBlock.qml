pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The set-up progress under the loader: a title, a bar (determinate with a
// percentage, else running), and the step's label.
Item {
    id: root

    property string label
    property bool determinate: false
    property real progress: 0
    property string percent

    implicitHeight: column.implicitHeight

    Column {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: MainLayoutTokens.progressInset
        anchors.rightMargin: MainLayoutTokens.progressInset
        spacing: 0

        Text {
            objectName: "mainLayout.progress.title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Setting up Quorvalis..."
            color: MainLayoutTokens.progressTitle
            font.pixelSize: 15 * AppScale.textFactor
        }
        Item {
            width: 1
            height: 16
        }
        Rectangle {
            id: track

            objectName: "mainLayout.progress.track"
            width: parent.width
            height: MainLayoutTokens.progressBarHeight
            radius: MainLayoutTokens.progressBarRadius
            color: MainLayoutTokens.progressTrack
            clip: true

            Rectangle {
                id: fill

                objectName: "mainLayout.progress.fill"
                height: parent.height
                radius: parent.radius
                color: MainLayoutTokens.progressFill
                width: root.determinate ? parent.width * root.progress : parent.width * 0.3
                x: root.determinate ? 0 : sweep.value * (parent.width + fill.width) - fill.width

                QtObject {
                    id: sweep
                    property real value: 0
                }
                NumberAnimation {
                    target: sweep
                    property: "value"
                    from: 0
                    to: 1
                    duration: 1400
                    loops: Animation.Infinite
                    running: !root.determinate && root.visible && root.LifecycleTickerMode.ticking
                }
            }
        }
        Item {
            width: 1
            height: 8
        }
        Item {
            width: parent.width
            height: labelText.implicitHeight

            Text {
                id: labelText

                objectName: "mainLayout.progress.label"
                anchors.left: parent.left
                anchors.right: percentText.left
                anchors.rightMargin: percentText.visible ? 8 : 0
                text: root.label
                color: MainLayoutTokens.progressLabel
                font.pixelSize: 11 * AppScale.textFactor
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: percentText

                objectName: "mainLayout.progress.percent"
                anchors.right: parent.right
                visible: root.determinate
                text: root.percent
                color: MainLayoutTokens.progressLabel
                font.pixelSize: 11 * AppScale.textFactor
            }
        }
    }
}
