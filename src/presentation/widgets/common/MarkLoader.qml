pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The glowing mark fading in once, with a one-line label under it.
Column {
    id: root

    property string label
    property real size: 40

    spacing: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: root.label.length > 0 ? root.label : "Loading"

    Component.onCompleted: {
        MotionEnvironment.track(fade);
        if (MotionEnvironment.reduced || !MotionEnvironment.foreground)
            mark.opacity = 1;
        else
            fade.start();
    }

    QuorvalisMark {
        id: mark

        objectName: "mark-loader-fade"
        anchors.horizontalCenter: parent.horizontalCenter
        size: root.size
        color: AppColors.accent
        glow: true
        opacity: 0
    }
    StyledText {
        visible: root.label.length > 0
        width: Math.min(implicitWidth, root.parent ? root.parent.width : implicitWidth)
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        text: root.label
        textStyle: DsType.small
    }
    NumberAnimation {
        id: fade

        target: mark
        property: "opacity"
        from: 0
        to: 1
        duration: 400
        easing.type: Easing.OutQuad
    }
}
