pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A small pill in its colour: the leading view or the icon, then the label;
// the tooltip on hover; with a tap action, the hand cursor and the tap.
CustomHoverContainer {
    id: chip

    property url icon: ""
    property string label: ""
    property color color: "white"
    property string tooltip: ""
    property Item leading: null
    // A function, or none (QML keeps "on…" names for signal handlers).
    property var tapAction: null
    readonly property bool tappable: typeof chip.tapAction === "function"

    objectName: "updateChip"
    tooltipContent: Component {
        StyledText {
            width: HoverTooltip.defaultWidth - 24
            wrapMode: Text.WordWrap
            textStyle: DsType.small
            text: chip.tooltip
        }
    }

    Rectangle {
        objectName: "updateChip.pill"
        width: row.implicitWidth + 16
        height: row.implicitHeight + 8
        radius: 2
        color: Qt.rgba(chip.color.r, chip.color.g, chip.color.b, 0.14)
        border.width: 1
        border.color: Qt.rgba(chip.color.r, chip.color.g, chip.color.b, 0.7)

        Row {
            id: row

            anchors.centerIn: parent
            spacing: 6

            Item {
                id: leadingSlot

                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14

                Item {
                    anchors.fill: parent
                    children: chip.leading ? [chip.leading] : []
                }
                TintedSvg {
                    objectName: "updateChip.icon"
                    anchors.fill: parent
                    visible: chip.leading === null
                    source: chip.icon
                    color: chip.color
                }
            }
            Text {
                objectName: "updateChip.label"
                anchors.verticalCenter: parent.verticalCenter
                text: chip.label
                color: chip.color
                font.family: DsType.small.font.family
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.letterSpacing: 0.1
            }
        }

        HoverHandler {
            cursorShape: chip.tappable ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
        TapHandler {
            enabled: chip.tappable
            onTapped: {
                const run = chip.tapAction;
                run();
            }
        }
    }
}
