pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The application's one button: four looks, four heights, the cut-corner
// outline (or a rounded one), and its hover, press, glow and focus ring
// from PressableSurface. A button without an action is disabled and shown
// at 45 % opacity with the arrow cursor.
Item {
    id: root

    property string text: ""
    // Shown instead of the label when given (it may arrive after creation).
    property Item customContent: null
    // The action (a function); none disables the button.
    property var action: null
    property bool isOutlined: false
    property int variant: ButtonStyles.Filled
    property int size: ButtonStyles.Medium
    // Colours and flags left undefined take the variant's defaults.
    property var backgroundColor: undefined
    property var textColor: undefined
    property var borderColor: undefined
    property var textStyle: undefined
    property var glow: undefined
    property bool isFullWidth: false
    // Fixed sizes; negative means none.
    property real buttonWidth: -1
    property real buttonHeight: -1
    property real horizontalPadding: AppDimensions.spaceXl
    property real verticalPadding: 10
    // A rounded rectangle of this radius instead of the cut-corner shape.
    property real borderRadius: -1

    readonly property bool actionable: typeof root.action === "function"
    readonly property var look: ButtonStyles.look(root.variant, root.isOutlined, root.backgroundColor,
                                                 root.textColor, root.borderColor, root.glow,
                                                 AppTheme.glowIntensity)
    readonly property var sizing: ButtonStyles.sizing(root.size)
    readonly property bool rounded: root.borderRadius >= 0
    readonly property PressableStates states: states
    readonly property T.Button button: button

    signal clicked

    implicitWidth: root.isFullWidth && root.parent ? root.parent.width
                   : root.buttonWidth >= 0 ? root.buttonWidth : button.implicitWidth
    implicitHeight: root.buttonHeight >= 0 ? root.buttonHeight
                    : root.sizing.fixedHeight >= 0 ? root.sizing.fixedHeight
                    : root.size === ButtonStyles.Large ? AppDimensions.buttonHeightLg
                    : AppDimensions.paddingProfileEditDialog
    width: implicitWidth
    height: implicitHeight
    activeFocusOnTab: false

    PressableStates {
        id: states

        // The scene keeps a hover until the next move inside the window;
        // past the window's edge no move comes, so the window's leave ends it.
        hovered: button.hovered && root.WindowPointer.inside
        pressed: button.pressed
        // Focus a screen hands its primary action at open shows as well as
        // focus reached with Tab.
        focused: button.activeFocus
        disabled: !button.enabled
    }

    PressableSurface {
        id: surface

        anchors.fill: parent
        opacity: root.actionable ? 1 : ButtonStyles.disabledOpacity
        enabled: root.actionable
        states: states
        glowColor: root.look.hoverGlow
        hasShape: !root.rounded
        cutWidth: root.sizing.cutWidth
        cutHeight: root.sizing.cutHeight
        borderRadius: root.rounded ? root.borderRadius : AppDimensions.radiusMd
        restGlow: root.actionable ? root.look.restGlow : []
        lift: 0

        T.Button {
            id: button

            objectName: "customButton.button"
            anchors.fill: parent
            enabled: root.actionable
            // A click does not take the keyboard (so no ring after a click).
            focusPolicy: Qt.TabFocus
            leftPadding: root.horizontalPadding
            rightPadding: root.horizontalPadding
            topPadding: root.verticalPadding
            bottomPadding: root.verticalPadding
            implicitWidth: (root.customContent ? customHolder.implicitWidth : label.implicitWidth)
                           + leftPadding + rightPadding
            implicitHeight: (root.customContent ? customHolder.implicitHeight : label.implicitHeight)
                            + topPadding + bottomPadding
            text: root.text
            Accessible.name: root.text
            // Space is the template's own; Enter activates as well.
            Keys.onReturnPressed: event => button._activateByKey(event)
            Keys.onEnterPressed: event => button._activateByKey(event)

            function _activateByKey(event: KeyEvent) {
                event.accepted = true;
                if (!event.isAutoRepeat)
                    button.clicked();
            }

            onClicked: {
                if (root.actionable) {
                    const run = root.action;
                    run();
                }
                root.clicked();
            }

            contentItem: Item {}

            background: Item {
                CutShape {
                    anchors.fill: parent
                    visible: !root.rounded
                    cutWidth: root.sizing.cutWidth
                    cutHeight: root.sizing.cutHeight
                    fillColor: root.look.fill
                    strokeColor: root.look.borderColor
                    strokeWidth: root.look.borderWidth
                }
                Rectangle {
                    anchors.fill: parent
                    visible: root.rounded
                    radius: Math.max(0, root.borderRadius)
                    color: root.look.fill
                    border.color: root.look.borderColor
                    border.width: root.look.borderWidth
                }
                CutShape {
                    objectName: "customButton.overlay"
                    anchors.fill: parent
                    visible: !root.rounded
                    cutWidth: root.sizing.cutWidth
                    cutHeight: root.sizing.cutHeight
                    fillColor: ButtonStyles.overlay(root.look.foreground, button.hovered, button.pressed)
                }
                Rectangle {
                    anchors.fill: parent
                    visible: root.rounded
                    radius: Math.max(0, root.borderRadius)
                    color: ButtonStyles.overlay(root.look.foreground, button.hovered, button.pressed)
                }
            }

            HoverHandler {
                cursorShape: root.actionable ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }

        Item {
            id: customHolder

            anchors.centerIn: button
            implicitWidth: root.customContent ? root.customContent.implicitWidth : 0
            implicitHeight: root.customContent ? root.customContent.implicitHeight : 0
            width: implicitWidth
            height: implicitHeight
            children: root.customContent ? [root.customContent] : []
        }

        // One line that neither wraps nor clips: a long label runs past the
        // button's edge.
        StyledText {
            id: label

            objectName: "customButton.label"
            anchors.centerIn: button
            visible: !root.customContent
            text: root.text
            textStyle: root.textStyle !== undefined ? root.textStyle
                       : root.sizing.smallLabel ? AppTextStyles.buttonSmall : AppTextStyles.control
            inheritedColor: root.look.foreground
            forcedColor: root.look.foreground
            wrapMode: Text.NoWrap
            elide: Text.ElideNone
            clip: false

            Rectangle {
                visible: root.look.underline
                anchors.left: parent.left
                anchors.right: parent.right
                y: parent.baselineOffset + 2
                height: 1
                color: root.textColor !== undefined ? root.textColor : root.look.underlineColor
            }
        }
    }
}
