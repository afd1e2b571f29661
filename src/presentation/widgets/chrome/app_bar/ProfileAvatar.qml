pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The player's photo in a circle, decoded at twice its size, or the person
// icon when there is no photo or it fails to load. The app bar's avatar and
// the profile page's use this one view.
Item {
    id: avatar

    // Already judged: empty for Steam's default avatar or a non-network address.
    property url photoUrl
    property real size: 32
    property real borderWidth: 0
    property color borderColor: AppColors.outline
    property real iconSize: avatar.size / 2
    property color iconColor: AppColors.textBody
    property color placeholderFill: "#FF0F1725"
    readonly property bool showsPhoto: photo.status === ProfilePhoto.Ready

    width: avatar.size
    height: avatar.size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: avatar.placeholderFill
        visible: !avatar.showsPhoto
    }
    ProfilePhoto {
        id: photo

        objectName: "profileAvatar.photo"
        anchors.fill: parent
        anchors.margins: avatar.borderWidth
        source: avatar.photoUrl
        decodeSize: Math.floor(avatar.size * 2)
        visible: avatar.showsPhoto
    }
    TintedSvg {
        objectName: "profileAvatar.placeholder"
        anchors.centerIn: parent
        visible: !avatar.showsPhoto
        width: avatar.iconSize
        height: avatar.iconSize
        source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/person.svg"
        color: avatar.iconColor
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        visible: avatar.borderWidth > 0
        border.width: avatar.borderWidth
        border.color: avatar.borderColor
    }
}
