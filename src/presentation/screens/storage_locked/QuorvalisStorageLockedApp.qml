pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The root shown instead of the application when another copy holds the
// single-instance lock: the toolkit's stock dark theme, one static screen,
// none of the application's services.
ApplicationWindow {
    id: app

    required property string lockFileName
    required property var texts

    width: 720
    height: 480
    visible: true
    title: "Quorvalis"
    Material.theme: Material.Dark
    Material.accent: Material.Amber

    StorageLockedScreen {
        objectName: "storageLockedScreen"
        anchors.fill: parent
        lockFileName: app.lockFileName
        texts: app.texts
        onQuitRequested: Qt.exit(0)
    }
}
