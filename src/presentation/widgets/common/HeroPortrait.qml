pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A hero image covering its box, or a person on the placeholder fill when
// there is no image or it fails to load.
Item {
    id: root

    property url iconPath
    property real size: 40
    property real iconSize: -1
    // Where the covered image is anchored: -1 left/top, 1 right/bottom.
    property point alignment: Qt.point(0, 0)
    readonly property bool placeholder: String(root.iconPath).length === 0 || picture.status === Image.Error

    width: root.size
    height: root.size

    Rectangle {
        anchors.fill: parent
        visible: root.placeholder
        color: AppColors.placeholderFill

        TintedSvg {
            objectName: "hero-portrait-placeholder"
            anchors.centerIn: parent
            width: root.iconSize > 0 ? root.iconSize : root.size / 2
            height: width
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/person.svg"
            color: AppColors.textSecondary
        }
    }
    Item {
        anchors.fill: parent
        clip: true
        visible: !root.placeholder

        Image {
            id: picture

            readonly property real cover: picture.implicitWidth > 0 && picture.implicitHeight > 0
                ? Math.max(root.width / picture.implicitWidth, root.height / picture.implicitHeight) : 1

            width: picture.implicitWidth * picture.cover
            height: picture.implicitHeight * picture.cover
            x: (root.width - picture.width) * (root.alignment.x + 1) / 2
            y: (root.height - picture.height) * (root.alignment.y + 1) / 2
            source: root.iconPath
            smooth: true
        }
    }
}
