import QtQuick
import Quorvalis.Ui

// The strip every lesson banner sits on: the lane map behind a scrim that
// darkens the side the texts are on, an optional overlay, then the content.
Item {
    id: root

    property bool dim: false
    property bool hovered: false
    // Drawn over the map and under the content, filling the strip.
    property Item overlay: null
    default property alias content: contentHolder.data

    implicitHeight: 240
    onOverlayChanged: {
        if (root.overlay)
            root.overlay.parent = overlayHolder;
    }

    function scrimColor(alpha: real): color {
        return Qt.rgba(AppColors.surface.r, AppColors.surface.g, AppColors.surface.b, alpha);
    }

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: AppColors.surface
    }

    Item {
        objectName: "lessonMapClip"
        anchors.fill: parent
        anchors.margins: 1
        clip: true

        // Covers the strip, a little above its centre.
        Image {
            id: map

            readonly property real cover: map.sourceSize.width > 0 && map.sourceSize.height > 0
                                          ? Math.max(parent.width / map.sourceSize.width,
                                                     parent.height / map.sourceSize.height) : 0

            objectName: "lessonMap"
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/lessons/map741_green_clip.jpg"
            width: map.sourceSize.width * map.cover
            height: map.sourceSize.height * map.cover
            x: (parent.width - map.width) / 2
            y: (parent.height - map.height) * 0.4
            smooth: true
            asynchronous: false
        }

        Rectangle {
            objectName: "lessonScrim"
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal

                GradientStop {
                    position: 0
                    color: root.scrimColor(root.dim ? 0.96 : 0.92)
                }
                GradientStop {
                    position: 0.45
                    color: root.scrimColor(root.dim ? 0.85 : 0.70)
                }
                GradientStop {
                    position: 1
                    color: root.scrimColor(root.dim ? 0.75 : 0.35)
                }
            }
        }

        Item {
            id: overlayHolder

            anchors.fill: parent
        }

        Item {
            id: contentHolder

            anchors.fill: parent
        }
    }

    Rectangle {
        objectName: "lessonPanelBorder"
        anchors.fill: parent
        radius: 2
        color: "transparent"
        border.width: 1
        border.color: root.hovered ? AppColors.outline : AppColors.hairline

        Behavior on border.color {
            ColorAnimation {
                duration: 180
                easing.type: Easing.BezierSpline
                easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
            }
        }
    }
}
