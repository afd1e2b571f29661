pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The hero's picture covering a square box, or its initials on a dark
// diagonal gradient when there is no picture or it fails to load.
Item {
    id: root

    property string initials
    // An application asset address; empty for the initials.
    property string iconUrl
    property real size: 72
    readonly property bool showsInitials: root.iconUrl.length === 0 || picture.status === Image.Error
    readonly property real initialsSize: Math.max(12, Math.min(28, root.size * 0.39))

    width: root.size
    height: root.size
    clip: true

    Item {
        anchors.fill: parent
        visible: root.showsInitials
        clip: true

        // Top left lighter, bottom right darker: a vertical gradient turned
        // by 45 degrees over a box large enough to cover the corners.
        Rectangle {
            anchors.centerIn: parent
            width: root.size * Math.SQRT2
            height: width
            rotation: -45
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: AppColors.raised
                }
                GradientStop {
                    position: 1
                    color: AppColors.background
                }
            }
        }
        Text {
            objectName: "hero-portrait-initials"
            anchors.centerIn: parent
            text: root.initials
            font.family: DsType.body.font.family
            font.pixelSize: root.initialsSize
            font.weight: Font.Bold
            font.letterSpacing: root.initialsSize * 0.04
            color: AppColors.textBright
        }
    }
    Image {
        id: picture

        objectName: "hero-portrait-image"
        anchors.fill: parent
        visible: !root.showsInitials
        source: root.iconUrl
        fillMode: Image.PreserveAspectCrop
        smooth: true
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        radius: 2
        border.width: 1
        border.color: AppColors.hairline
    }
}
