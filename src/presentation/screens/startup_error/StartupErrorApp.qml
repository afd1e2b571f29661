pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// Shown when a start-up step without a guard of its own failed, so that the
// player sees why instead of no window at all.
ApplicationWindow {
    id: app

    required property string errorText
    required property string errorLogPath

    width: 720
    height: 420
    visible: true
    title: "Quorvalis"
    Material.theme: Material.Dark

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(560, parent.width - 64)
        spacing: 12

        Label {
            text: qsTr("Quorvalis could not start")
            font.pixelSize: 24
        }
        Label {
            objectName: "startupErrorText"
            Layout.fillWidth: true
            text: app.errorText
            wrapMode: Text.Wrap
        }
        Label {
            objectName: "startupErrorLog"
            Layout.fillWidth: true
            visible: app.errorLogPath !== ""
            text: qsTr("Details were written to %1").arg(app.errorLogPath)
            wrapMode: Text.WrapAnywhere
            color: Qt.rgba(1, 1, 1, 0.6)
        }
        Button {
            Layout.topMargin: 12
            text: qsTr("Quit")
            onClicked: Qt.exit(1)
        }
    }
}
