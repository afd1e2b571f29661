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

    PressableTap {
        id: button

        objectName: "global-back-button"
        visible: root.shown
        width: 32
        height: 32
        // Lifted by 1/32 of its height while hovered, unless motion is reduced.
        y: button.states.hovered && !MotionEnvironment.reduced ? -button.height / 32 : 0
        activeFocusOnTab: root.shown
        Accessible.name: "Back"
        cutWidth: 4
        cutHeight: 7
        glowColor: AppColors.textBody
        onTapped: root.history.goBack()

        Behavior on y {
            enabled: MotionEnvironment.animate

            NumberAnimation {
                duration: 180
            }
        }
        CutEdgeBox {
            TintedSvg {
                anchors.centerIn: parent
                width: 14
                height: 14
                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow-back.svg"
                color: button.states.hovered || button.activeFocus ? AppColors.textPrimary : AppColors.textMuted
            }
        }
    }
}
