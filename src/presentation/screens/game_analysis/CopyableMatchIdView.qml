pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The match id in the code style with a copy icon; a tap copies it and the
// check mark shows for 1.4 s. The tap stays here: it does not open the row.
Rectangle {
    id: root

    property string matchId

    objectName: "historyMatchId"
    implicitWidth: idRow.implicitWidth + 8
    implicitHeight: idRow.implicitHeight + 4
    width: Math.min(root.implicitWidth, parent ? parent.width : root.implicitWidth)
    radius: 2
    color: hover.hovered ? AppColors.card : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: "Copy match id " + root.matchId

    CopyableMatchIdState {
        id: copyState
    }
    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        // Taken here, so the row under it does not also open the match.
        gesturePolicy: TapHandler.ReleaseWithinBounds
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onTapped: copyState.copy(root.matchId)
    }
    Row {
        id: idRow

        x: 4
        y: 2
        spacing: 4

        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.parent ? root.parent.width - 30 : implicitWidth)
            text: root.matchId
            textFormat: Text.PlainText
            textStyle: AppTextStyles.code
            forcedColor: copyState.copied ? AppColors.positive : AppColors.textMuted
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        TintedSvg {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/" + (copyState.copied ? "check-circle.svg" : "content-copy.svg")
            color: copyState.copied ? AppColors.positive : AppColors.textMuted
        }
    }
}
