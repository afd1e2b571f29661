pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The shell's cut-edge Back button: shown unless the page is the profile
// tab or there is nowhere to go back to.
Item {
    id: root

    property string location
    property NavigationHistory history: null
    readonly property bool shown: root.history !== null && root.history.canGoBack
                                  && !root.location.startsWith("/performance-profile")

    implicitWidth: root.shown ? 32 : 0
    implicitHeight: root.shown ? 32 : 0
    width: implicitWidth
    height: implicitHeight

    CutEdgeBox {
        id: button

        objectName: "global-back-button"
        visible: root.shown
        y: hover.hovered && !MotionEnvironment.reduced ? -button.height / 32 : 0
        activeFocusOnTab: root.shown
        Accessible.role: Accessible.Button
        Accessible.name: "Back"
        Keys.onReturnPressed: root.history.goBack()
        Keys.onSpacePressed: root.history.goBack()

        Behavior on y {
            enabled: MotionEnvironment.animate

            NumberAnimation {
                duration: 180
            }
        }
        HoverHandler {
            id: hover

            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: root.history.goBack()
        }
        TintedSvg {
            anchors.centerIn: parent
            width: 14
            height: 14
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow-back.svg"
            color: hover.hovered || button.activeFocus ? AppColors.textPrimary : AppColors.textMuted
        }
    }
}
