pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A bobbing scroll-down button over a scroll view while more than 96 px of
// content lie below; a tap scrolls most of a viewport further.
Item {
    id: root

    required property Flickable flickable
    readonly property real maxOffset: Math.max(0, root.flickable.contentHeight - root.flickable.height)
    readonly property real offset: root.flickable.contentY - root.flickable.originY
    readonly property bool shown: root.flickable.contentHeight > 0
                                  && MotionViews.moreBelow(root.offset, root.maxOffset)
    property real bob: 0

    implicitWidth: 32
    implicitHeight: 32
    opacity: root.shown ? 1 : 0
    enabled: root.shown

    function bobAgain() {
        bobbing.stop();
        root.bob = 0;
        if (root.shown && MotionEnvironment.foreground && MotionEnvironment.tickersEnabled)
            bobbing.start();
    }

    onShownChanged: root.shown ? root.bobAgain() : bobbing.stop()
    Component.onCompleted: MotionEnvironment.track(bobbing)

    Behavior on opacity {
        enabled: MotionEnvironment.tickersEnabled

        NumberAnimation {
            duration: 260
            easing.type: Easing.OutQuad
        }
    }
    // Six legs of 1400 ms, resting at 0 afterwards.
    SequentialAnimation {
        id: bobbing

        loops: 3

        NumberAnimation {
            target: root
            property: "bob"
            from: 0
            to: 1
            duration: 1400
        }
        NumberAnimation {
            target: root
            property: "bob"
            from: 1
            to: 0
            duration: 1400
        }
    }
    Connections {
        target: MotionEnvironment

        function onTickersEnabledChanged() {
            if (MotionEnvironment.tickersEnabled)
                root.bobAgain();
            else
                bobbing.stop();
        }
        function onForegroundChanged() {
            if (!MotionEnvironment.foreground)
                bobbing.stop();
        }
    }
    NumberAnimation {
        id: scrollTo

        target: root.flickable
        property: "contentY"
        duration: 420
        easing.type: Easing.OutCubic
    }

    PressableTap {
        id: button

        objectName: "scroll-more-button"
        y: root.bob * 6 - 3
        width: 32
        height: 32
        activeFocusOnTab: root.shown
        Accessible.name: "More below"
        cutWidth: 4
        cutHeight: 7
        glowColor: AppColors.textBody
        onTapped: button.activate()

        function activate() {
            const target = MotionViews.moreTarget(root.offset, root.flickable.height, root.maxOffset);
            if (MotionEnvironment.animate) {
                scrollTo.to = root.flickable.originY + target;
                scrollTo.restart();
            } else {
                root.flickable.contentY = root.flickable.originY + target;
            }
        }

        ThemeToolTip {
            visible: button.states.hovered
            text: "More below"
        }
        CutEdgeBox {
            TintedSvg {
                anchors.centerIn: parent
                width: 16
                height: 16
                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow-down.svg"
                color: button.states.hovered || button.activeFocus ? AppColors.textPrimary : AppColors.textMuted
            }
        }
    }
}
