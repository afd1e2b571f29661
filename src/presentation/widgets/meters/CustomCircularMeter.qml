pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A 270-degree dial for a score out of 10 that fills and counts up together.
// A new value counts on from the value shown; reduced motion and the
// background show the end at once.
Item {
    id: root

    property real value: 0
    property real maxValue: 10
    property real size: 120
    property color fillColor: AppColors.positive
    property real knobSize: 24 * AppScale.heightFactor
    // The value drawn now.
    property real shown: 0

    width: root.size
    height: root.size

    function settle() {
        if (MotionEnvironment.animate && !MotionEnvironment.reduced) {
            count.from = root.shown;
            count.to = root.value;
            count.restart();
        } else {
            count.stop();
            root.shown = root.value;
        }
    }

    Component.onCompleted: {
        MotionEnvironment.track(count);
        root.settle();
    }
    onValueChanged: root.settle()

    NumberAnimation {
        id: count

        target: root
        property: "shown"
        duration: 1500
        easing.type: Easing.OutCubic
    }
    Connections {
        target: MotionEnvironment

        function onAnimateChanged() {
            if (!MotionEnvironment.animate && count.running) {
                count.stop();
                root.shown = root.value;
            }
        }
    }

    CircularMeterDial {
        id: dial

        objectName: "circular-meter-dial"
        anchors.fill: parent
        value: root.shown
        fillColor: root.fillColor
        knobSize: root.knobSize
        tablet: dial.isTabletWidth(AppScale.windowSize.width)
    }
    Image {
        anchors.centerIn: parent
        width: root.size * 0.35
        height: root.size * 0.35
        fillMode: Image.PreserveAspectFit
        source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/circular-meter-bg-logo.png"
        smooth: true
    }
    TabularText {
        objectName: "circular-meter-value"
        anchors.centerIn: parent
        text: root.shown.toFixed(2)
        textStyle: AppTextStyles.scoreAt(root.size * 0.22 / 43).withColor(AppColors.textBright)
    }
}
