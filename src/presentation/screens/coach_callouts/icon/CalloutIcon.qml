pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Quorvalis.Ui

// One of the editor's icons by name ("record_voice_over", "add", ...), in a
// square of `size` design pixels in `color`. The picture is drawn at the
// screen's pixel density, so it stays sharp on every scale.
Item {
    id: root

    property string name
    property color color: "#FF8FA6C4"
    property real size: 24

    readonly property int pixels: Math.max(1, Math.ceil(root.size * Screen.devicePixelRatio))

    objectName: "callout-icon"
    implicitWidth: root.size
    implicitHeight: root.size
    Accessible.ignored: true

    Image {
        objectName: "callout-icon.image"
        anchors.fill: parent
        sourceSize.width: root.pixels
        sourceSize.height: root.pixels
        source: root.name !== "" ? CalloutIconSource.url(root.name, root.color) : ""
        fillMode: Image.Stretch
        smooth: true
    }
}
