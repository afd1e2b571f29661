pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The column of every framed dialog: leading image, title, message, extra
// content and a row of equal action buttons. It is as tall as its content.
Column {
    id: root

    property Item leading: null
    property bool topGap: false
    property string title: ""
    property string message: ""
    property Item content: null
    property list<Item> actions
    property textStyle messageStyle: DsType.body
    property bool reserveCloseSpace: false

    onActionsChanged: actionRow.place()

    Item {
        visible: root.leading !== null
        width: root.width
        height: root.leading ? root.leading.height : 0
        children: root.leading ? [root.leading] : []
    }
    Item {
        visible: root.leading !== null
        width: 1
        height: AppTheme.dialogLeadingGap
    }
    Item {
        visible: root.topGap
        width: 1
        height: AppTheme.dialogTopGap
    }

    StyledText {
        objectName: "ds-dialog-title"
        width: root.width
        rightPadding: root.reserveCloseSpace ? AppTheme.dialogCloseSpace : 0
        text: root.title
        textStyle: DsType.title
        wrapMode: Text.WordWrap
    }
    Item {
        width: 1
        height: AppTheme.dialogMessageGap
    }
    StyledText {
        objectName: "ds-dialog-message"
        width: root.width
        text: root.message
        textStyle: root.messageStyle
        wrapMode: Text.WordWrap
    }

    Item {
        visible: root.content !== null
        width: 1
        height: AppTheme.dialogContentGap
    }
    Item {
        visible: root.content !== null
        width: root.width
        height: root.content ? root.content.height : 0
        children: root.content ? [root.content] : []
    }

    Item {
        visible: root.actions.length > 0
        width: 1
        height: AppTheme.dialogActionsGap
    }
    Row {
        id: actionRow

        objectName: "ds-dialog-actions"
        visible: root.actions.length > 0
        width: root.width
        spacing: AppTheme.dialogActionSpacing

        // Every action takes an equal share of the width.
        readonly property real share: root.actions.length > 0
            ? (width - spacing * (root.actions.length - 1)) / root.actions.length : 0

        // Actions given after creation are placed too; removed ones leave.
        property list<Item> placed

        function place() {
            for (let i = 0; i < actionRow.placed.length; ++i) {
                const old = actionRow.placed[i];
                if (!Array.prototype.includes.call(root.actions, old) && old.parent === actionRow)
                    old.parent = null;
            }
            for (let i = 0; i < root.actions.length; ++i) {
                const action = root.actions[i];
                action.parent = null;
                action.parent = actionRow;
                action.width = Qt.binding(() => actionRow.share);
            }
            actionRow.placed = Array.from(root.actions);
        }

        Component.onCompleted: actionRow.place()
    }
}
