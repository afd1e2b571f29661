pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The coach health chip: nothing (and no space) unless the model shows a
// chip; then a small tinted box with its icon and label, its tooltip on
// hover, and the "Retry" text button beside it when a retry is offered.
Row {
    id: root

    property CoachHealthIndicatorModel model: null
    readonly property bool shown: root.model !== null && root.model.chip !== "none"
    readonly property bool reconnecting: root.model !== null && root.model.chip === "reconnecting"
    // Amber while the coach is being restarted, red when it is unavailable.
    readonly property color tone: root.reconnecting ? "#FFF5A524" : "#FFEF4444"

    objectName: "appBar.coachHealth"
    visible: root.shown
    spacing: 6

    CustomHoverContainer {
        anchors.verticalCenter: parent.verticalCenter
        tooltipContent: Component {
            StyledText {
                width: HoverTooltip.defaultWidth - 24
                wrapMode: Text.WordWrap
                textStyle: DsType.small
                text: root.model ? root.model.tooltip : ""
            }
        }

        Rectangle {
            objectName: "appBar.coachHealth.chip"
            width: chipRow.implicitWidth + 16
            height: chipRow.implicitHeight + 8
            radius: 2
            color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.14)
            border.width: 1
            border.color: Qt.rgba(root.tone.r, root.tone.g, root.tone.b, 0.7)

            Row {
                id: chipRow

                anchors.centerIn: parent
                spacing: 6

                TintedSvg {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    source: root.reconnecting ? "qrc:/qt/qml/Quorvalis/Ui/assets/icons/refresh.svg"
                                              : "qrc:/qt/qml/Quorvalis/Ui/assets/icons/error-outline-rounded.svg"
                    color: root.tone
                }
                Text {
                    objectName: "appBar.coachHealth.label"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model ? root.model.label : ""
                    color: root.tone
                    font.family: DsType.small.font.family
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                }
            }
        }
    }

    Text {
        id: retry

        objectName: "coach-health-retry"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.model !== null && root.model.retryOffered
        text: qsTr("Retry")
        color: root.tone
        font.family: DsType.small.font.family
        font.pixelSize: 11
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Button
        Accessible.name: retry.text

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: root.model.retry()
        }
    }
}
