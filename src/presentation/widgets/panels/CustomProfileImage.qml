pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The player's picture: framed with a gradient border and soft shadows, or
// flat with a thin outline. A picture that fails to load shows a person.
Item {
    id: root

    property url imageUrl
    property bool flat: false
    readonly property bool failed: picture.status === Image.Error || String(root.imageUrl).length === 0

    GlowShape {
        id: whiteShadow

        anchors.fill: parent
        anchors.margins: -whiteShadow.reach
        visible: !root.flat
        cutWidth: 0
        cutHeight: 0
        color: AppColors.profileImageWhiteShadow
        blurRadius: 5.2
        offsetY: 1
    }
    GlowShape {
        id: blueShadow

        anchors.fill: parent
        anchors.margins: -blueShadow.reach
        visible: !root.flat
        cutWidth: 0
        cutHeight: 0
        color: AppColors.profileImageBlueShadow
        blurRadius: 2
        spread: 4
        offsetY: 1
    }
    Rectangle {
        anchors.fill: parent
        radius: 2
        color: AppColors.placeholderFill
        visible: root.failed
    }
    Item {
        anchors.fill: parent
        clip: true

        Image {
            id: picture

            readonly property real fit: picture.implicitWidth > 0 && picture.implicitHeight > 0
                ? Math.min(1, root.width / picture.implicitWidth, root.height / picture.implicitHeight) : 1

            anchors.centerIn: parent
            width: picture.implicitWidth * picture.fit
            height: picture.implicitHeight * picture.fit
            source: root.imageUrl
            sourceSize.width: 400
            sourceSize.height: 400
            asynchronous: true
            smooth: true
            visible: !root.failed
        }
    }
    TintedSvg {
        objectName: "profile-image-placeholder"
        anchors.centerIn: parent
        visible: root.failed
        width: Math.max(12, Math.min(64, root.height * 0.6))
        height: width
        source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/person.svg"
        color: AppColors.textSecondary
    }
    GradientRectItem {
        id: frame

        anchors.fill: parent
        visible: !root.flat
        gradient: frame.profileBorderGradient()
        strokeWidth: 3
        radius: 2
    }
    Rectangle {
        anchors.fill: parent
        visible: root.flat
        radius: 2
        color: "transparent"
        border.color: AppColors.outline
        border.width: 1
    }
}
