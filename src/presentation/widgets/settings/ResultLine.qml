pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The outcome line of a settings action: nothing (a zero-size box) while
// its controller has no text, else the text in the controller's colour.
// A new text fades and slides up from half its height below (180 ms); a
// cleared one fades out (120 ms). The same text again does not animate.
Item {
    id: root

    property ResultLineController controller: null
    readonly property string controllerText: root.controller ? root.controller.text : ""
    // What is drawn: it keeps the last text while that fades out.
    property string shownText: ""
    property real enter: 1

    implicitWidth: root.shownText !== "" ? label.implicitWidth : 0
    implicitHeight: root.shownText !== "" ? label.implicitHeight : 0

    onControllerTextChanged: {
        if (root.controllerText === "") {
            if (root.shownText !== "")
                leave.restart();
            return;
        }
        if (root.controllerText === root.shownText && !leave.running)
            return;
        leave.stop();
        root.shownText = root.controllerText;
        if (MotionEnvironment.reduced || !MotionEnvironment.foreground) {
            root.enter = 1;
            return;
        }
        arrive.restart();
    }
    Component.onCompleted: root.shownText = root.controllerText

    function clearShown() {
        root.shownText = "";
    }

    NumberAnimation {
        id: arrive

        target: root
        property: "enter"
        from: 0
        to: 1
        duration: 180
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.22, 1.0, 0.36, 1.0, 1, 1]
    }
    SequentialAnimation {
        id: leave

        NumberAnimation {
            target: root
            property: "enter"
            to: 0
            duration: MotionEnvironment.reduced || !MotionEnvironment.foreground ? 0 : 120
            easing.type: Easing.InCubic
        }
        ScriptAction {
            script: root.clearShown()
        }
    }

    StyledText {
        id: label

        objectName: "settings-result-line"
        visible: root.shownText !== ""
        width: Math.min(implicitWidth, root.width > 0 ? root.width : implicitWidth)
        y: (1 - root.enter) * label.implicitHeight / 2
        opacity: root.enter
        textStyle: AppTextStyles.small
        forcedColor: root.controller ? root.controller.color : "#FF8FA6C4"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        text: root.shownText
    }
}
