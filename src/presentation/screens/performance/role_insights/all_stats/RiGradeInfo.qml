pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The info mark beside a stat's name; a tap shows how the stat is graded.
Item {
    id: root

    property string heading
    property string note
    readonly property alias shown: tip.visible

    implicitWidth: 26
    implicitHeight: 26

    // An outlined circle with an "i", in the muted colour.
    Rectangle {
        objectName: "ri-grade-icon"
        x: 3
        y: 3
        width: 20
        height: 20
        radius: 10
        color: "transparent"
        border.width: 1.5
        border.color: "#FF7088A8"

        Rectangle {
            x: 9.25
            y: 5
            width: 1.5
            height: 1.5
            color: "#FF7088A8"
        }
        Rectangle {
            x: 9.25
            y: 8
            width: 1.5
            height: 7
            color: "#FF7088A8"
        }
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: tip.open()
    }
    Accessible.role: Accessible.Button
    Accessible.name: root.heading

    // The tooltip is as wide as its longest line, at most 360.
    TextMetrics {
        id: headingMetrics

        font: PerfType.eyebrow.font
        text: root.heading
    }
    TextMetrics {
        id: noteMetrics

        font: PerfType.body.font
        text: root.note
    }
    ThemeToolTip {
        id: tip

        objectName: "ri-grade-tip"
        side: PopupPlacement.Below
        gap: 18
        delay: 0
        timeout: 8000
        leftPadding: 16
        topPadding: 12
        rightPadding: 16
        bottomPadding: 14
        leftMargin: 120
        rightMargin: 120

        contentItem: Column {
            width: Math.min(360, Math.max(headingMetrics.advanceWidth, noteMetrics.advanceWidth) + 2)

            StyledText {
                text: root.heading
                textStyle: PerfType.eyebrow
            }
            // The thin spacer line between heading and note.
            Item {
                width: 1
                height: 4
            }
            StyledText {
                objectName: "ri-grade-note"
                width: parent.width
                text: root.note
                textStyle: PerfType.body
                wrapMode: Text.Wrap
            }
        }
        background: Rectangle {
            color: "#FF0F1725"
            border.width: 1
            border.color: "#14FFFFFF"
            radius: 2
        }
    }
}
