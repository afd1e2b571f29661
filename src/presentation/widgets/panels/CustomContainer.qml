pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The themed panel: a dark rounded box that can be frosted glass, carry a
// tint gradient, glow along its inner edge or show a thin border. Without a
// width or height of its own it is as large as its padded content.
Item {
    id: root

    default property alias content: holder.data
    // Qt alignment flags for the content inside the padding.
    property int alignment: Qt.AlignLeft | Qt.AlignVCenter
    property real verticalPadding: AppTheme.containerVerticalPadding
    property real horizontalPadding: AppTheme.containerHorizontalPadding
    property bool transparent: false
    property color backgroundColor: AppTheme.containerFillColor
    property bool showGradient: false
    property real borderRadius: AppTheme.containerRadius
    // Transparent: no border at all.
    property color borderColor: "transparent"
    property bool glass: false
    // What lies behind a glass panel, to be blurred; without one the glass
    // shows its gradient only.
    property Item backdrop: null
    property bool innerShadow: false

    implicitWidth: holder.childrenRect.width + 2 * root.horizontalPadding
    implicitHeight: holder.childrenRect.height + 2 * root.verticalPadding

    // The frosted backdrop: what lies behind, sampled at a small fraction of
    // its size and smoothly scaled up, which spreads each point over about
    // the theme's blur sigma.
    ShaderEffectSource {
        objectName: "container-glass"
        anchors.fill: parent
        visible: root.glass && root.backdrop !== null
        live: true
        smooth: true
        sourceItem: root.glass ? root.backdrop : null
        sourceRect: root.glass && root.backdrop ? root.mapToItem(root.backdrop, 0, 0, root.width, root.height)
                                                : Qt.rect(0, 0, 0, 0)
        textureSize.width: Math.max(1, Math.round(root.width / AppTheme.containerGlassBlur * 2))
        textureSize.height: Math.max(1, Math.round(root.height / AppTheme.containerGlassBlur * 2))
    }
    Rectangle {
        objectName: "container-fill"
        anchors.fill: parent
        radius: root.borderRadius
        visible: !root.glass && !root.transparent
        color: root.backgroundColor
    }
    GradientRectItem {
        objectName: "container-gradient"
        anchors.fill: parent
        visible: root.glass || root.showGradient
        radius: root.borderRadius
        gradient: root.glass ? AppColors.glassDefaultGradient : AppTheme.containerGradient
    }
    InnerShadowItem {
        objectName: "container-inner-shadow"
        anchors.fill: parent
        visible: root.innerShadow
        radius: root.borderRadius
        color: AppColors.containerInnerShadow
        blurRadius: 13.2
    }
    Item {
        id: area

        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        anchors.topMargin: root.verticalPadding
        anchors.bottomMargin: root.verticalPadding

        Item {
            id: holder

            width: holder.childrenRect.width
            height: holder.childrenRect.height
            x: (root.alignment & Qt.AlignRight) ? area.width - holder.width
               : (root.alignment & Qt.AlignHCenter) ? (area.width - holder.width) / 2 : 0
            y: (root.alignment & Qt.AlignTop) ? 0
               : (root.alignment & Qt.AlignBottom) ? area.height - holder.height : (area.height - holder.height) / 2
        }
    }
    Rectangle {
        objectName: "container-border"
        anchors.fill: parent
        visible: root.borderColor.a > 0
        radius: root.borderRadius
        color: "transparent"
        border.color: root.borderColor
        border.width: AppTheme.containerBorderWidth
    }
}
