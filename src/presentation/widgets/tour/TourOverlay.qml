pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The guided tour over the main layout: the dimmed window with a hole per
// anchored view, the breathing rings, and the welcome modal or the card.
Item {
    id: root

    property QtObject tour: null
    property QtObject router: null
    // The band at the top (the tab bar) that a card without an anchor leaves clear.
    property real clearTop: 0
    readonly property TourOverlayController controller: controller

    visible: controller.active

    TourOverlayController {
        id: controller

        overlay: root
        tour: root.tour
        router: root.router
        cardMaxWidth: 320 * AppScale.widthFactor
        cardHeight: card.height
        clearTop: root.clearTop
    }

    TourSpotlightBackdrop {
        objectName: "tourOverlay.backdrop"
        anchors.fill: parent
        holes: controller.holes
    }
    // Swallows every press outside the card, the holes included, unless the
    // stop is used through the real control under the spotlight.
    MouseArea {
        objectName: "tourOverlay.tapCatcher"
        anchors.fill: parent
        enabled: controller.active && !controller.passThrough
        acceptedButtons: Qt.AllButtons
        hoverEnabled: enabled
        onWheel: wheel => wheel.accepted = true
    }
    Repeater {
        model: controller.holes

        TourSpotlightBorder {
            required property rect modelData

            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
        }
    }
    TourWelcomeModal {
        objectName: "tourOverlay.welcome"
        anchors.centerIn: parent
        height: implicitHeight
        visible: controller.active && !controller.waiting && controller.placement === 0
        title: controller.title
        body: controller.body
        primaryLabel: controller.primaryLabel
        primaryAction: function () { controller.primary(); }
        skipAction: function () { controller.skipTour(); }
    }
    TourTooltipCard {
        id: card

        objectName: "tourOverlay.card"
        x: controller.cardLeft
        y: controller.cardTop
        width: controller.cardWidth
        height: implicitHeight
        visible: controller.active && !controller.waiting && controller.placement > 0
        title: controller.title
        body: controller.body
        primaryLabel: controller.primaryLabel
        primaryAction: controller.showPrimary ? function () { controller.primary(); } : null
        backAction: controller.showBack ? function () { controller.goBack(); } : null
        skipAction: controller.showSkip ? function () { controller.skipTour(); } : null
    }
    TourArrow {
        objectName: "tourOverlay.arrow"
        visible: card.visible && controller.arrowShown
        x: controller.arrowX
        y: controller.arrowY
        width: 19.2
        height: 12
    }
}
