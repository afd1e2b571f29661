pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A panel in place of the analysis: the kit's empty state with "Try again",
// centred, at most 520 px wide, with 80 px above and below.
Rectangle {
    id: root

    property real minHeight: 0
    property string title
    property string message

    signal retry

    color: AppColors.background
    implicitHeight: Math.max(root.minHeight, state.implicitHeight + 160)

    EmptyState {
        id: state

        objectName: "pgaStatus.emptyState"
        anchors.centerIn: parent
        width: Math.min(520, root.width)
        title: root.title
        message: root.message
        actionLabel: "Try again"
        actionable: true
        onAction: root.retry()
    }
}
