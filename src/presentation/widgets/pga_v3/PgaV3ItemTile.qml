pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One purchased item as a 48 px tile: its icon, or its initials on a dark
// diagonal gradient, a "×N" badge for a repeated purchase, and while hovered
// a lift and a tooltip with the name and time that stays inside the visible
// area. The hover is applied after the next frame.
Item {
    id: root

    property string name
    property real timeSeconds
    property real itemId
    property int count: 1
    // The visible area measured on the last pointer entry, in the tile's
    // coordinates; null before the first.
    property rect tipBounds
    readonly property bool hovered: intent.hovered
    readonly property string iconUrl: PgaV3ItemTiles.iconUrl(root.itemId, root.name)
    readonly property bool showsInitials: root.iconUrl.length === 0 || picture.status === Image.Error

    implicitWidth: 48
    implicitHeight: 48
    // A hovered tile's tooltip lies over its neighbours.
    z: root.hovered ? 1 : 0

    HoverIntent {
        id: intent

        item: root
    }
    MouseArea {
        objectName: "itemTile.hover"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onContainsMouseChanged: {
            if (containsMouse)
                root.tipBounds = PgaV3ItemTiles.measureBounds(root);
            intent.setHovered(containsMouse);
        }
    }
    Item {
        id: face

        objectName: "itemTile.face"
        width: 48
        height: 48
        y: root.hovered ? -2 : 0

        Behavior on y {
            enabled: MotionEnvironment.animate
            NumberAnimation {
                duration: 150
            }
        }

        Item {
            anchors.fill: parent

            Rectangle {
                anchors.fill: parent
                visible: !root.showsInitials
                color: AppColors.card
            }
            // Top left lighter, bottom right darker.
            PgaV3DiagonalFill {
                objectName: "itemTile.gradient"
                anchors.fill: parent
                visible: root.showsInitials
                from: AppColors.raised
                to: AppColors.background
            }
            Image {
                id: picture

                objectName: "itemTile.icon"
                anchors.fill: parent
                visible: !root.showsInitials
                source: root.iconUrl
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 96
                sourceSize.height: 96
                // The icon covers the tile without spilling over its edges.
                clip: true
                smooth: true
            }
            Text {
                objectName: "itemTile.initials"
                anchors.centerIn: parent
                visible: root.showsInitials
                text: PgaV3ItemTiles.initials(root.name)
                // The bold display face itself, not a bolder semibold.
                font: DsType.headline.withPixelSize(16).font
                color: AppColors.textBright
            }
        }
        Rectangle {
            objectName: "itemTile.border"
            anchors.fill: parent
            color: "transparent"
            radius: 2
            border.width: 1
            border.color: root.hovered ? AppColors.outline : AppColors.hairline

            Behavior on border.color {
                enabled: MotionEnvironment.animate
                ColorAnimation {
                    duration: 150
                }
            }
        }
    }
    // Built only when shown. A Repeater rather than a Loader: Qt 6.4 will
    // not load a bound component from a Loader in a type used elsewhere.
    Repeater {
        model: root.count > 1 ? 1 : 0
        delegate: badge
    }
    PgaV3ItemTip {
        objectName: "itemTile.tipHolder"
        width: 48
        height: 48
        anchorWidth: 48
        bounds: root.tipBounds

        Repeater {
            model: root.hovered ? 1 : 0
            delegate: tip
        }
    }
    Component {
        id: badge

        Rectangle {
            objectName: "itemTile.badge"
            x: 48 + 3 - width
            y: 48 + 3 - height
            width: implicitWidth
            height: implicitHeight
            implicitWidth: badgeText.implicitWidth + 6
            implicitHeight: badgeText.implicitHeight + 2
            color: AppColors.card
            radius: 2
            border.width: 1
            border.color: AppColors.outline

            Text {
                id: badgeText

                objectName: "itemTile.badgeText"
                anchors.centerIn: parent
                text: "×" + root.count
                font: PgaV3TextStyles.number(AppColors.textPrimary, 9).font
                color: AppColors.textPrimary
                lineHeightMode: Text.FixedHeight
                lineHeight: font.pixelSize
            }
        }
    }
    Component {
        id: tip

        Rectangle {
            objectName: "itemTile.tipBox"
            implicitWidth: Math.max(tipName.implicitWidth, tipTime.implicitWidth) + 16
            implicitHeight: tipName.implicitHeight + 2 + tipTime.implicitHeight + 12
            color: AppColors.raised
            radius: 2
            border.width: 1
            border.color: AppColors.outline

            Text {
                id: tipName

                objectName: "itemTile.tipName"
                x: 8
                y: 6
                width: parent.width - 16
                text: root.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font: PgaV3TextStyles.numberMd().withPixelSize(11 * PgaV3TextStyles.textFactor).font
                color: AppColors.textPrimary
            }
            Text {
                id: tipTime

                objectName: "itemTile.tipTime"
                x: 8
                y: tipName.y + tipName.implicitHeight + 2
                width: parent.width - 16
                text: PgaV3ItemTiles.tipTime(root.timeSeconds)
                elide: Text.ElideRight
                font: PgaV3TextStyles.number(AppColors.textMuted, 10).font
                color: AppColors.textMuted
            }
        }
    }
}
