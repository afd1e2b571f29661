pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Quorvalis.Ui

// The settings dialog: at most 440 design pixels wide on the darkest
// surface, without elevation; the eyebrow, the title, the body, an optional
// content view, and the actions right-aligned in a wrapping row. Escape and
// a tap outside close it; closing it any way but an action answers `dismissValue`.
T.Popup {
    id: dialog

    property string eyebrow: ""
    property string title: ""
    property string body: ""
    property Item content: null
    property list<Item> actions
    property DialogResult result: DialogResult {}
    // What a close without an action answers.
    property var dismissValue: undefined

    function finish(value: var) {
        dialog.result.resolve(value);
        dialog.close();
    }

    objectName: "settingsDialog"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    dim: true
    padding: 24
    width: Math.min(440 * AppScale.widthFactor, (parent ? parent.width : 440) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside
    onClosed: dialog.result.resolve(dialog.dismissValue)
    onContentChanged: if (dialog.content) dialog.content.parent = contentHolder

    T.Overlay.modal: Rectangle {
        color: "#8A000000"
    }

    background: Rectangle {
        objectName: "settingsDialog.surface"
        color: "#FF04080E"
        border.width: 1
        border.color: "#14FFFFFF"
    }

    // The holders below need ids, so the content is made at once rather
    // than deferred; a dialog is made only when it opens.
    // qmllint disable deferred-property-id
    contentItem: Column {
        spacing: 12

        StyledText {
            objectName: "settingsDialog.eyebrow"
            visible: dialog.eyebrow !== ""
            width: dialog.availableWidth
            textStyle: AppTextStyles.eyebrow
            textFormat: Text.PlainText
            text: dialog.eyebrow.toUpperCase()
        }
        StyledText {
            objectName: "settingsDialog.title"
            width: dialog.availableWidth
            textStyle: AppTextStyles.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            text: dialog.title
        }
        StyledText {
            objectName: "settingsDialog.body"
            visible: dialog.body !== ""
            width: dialog.availableWidth
            textStyle: AppTextStyles.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 40
            elide: Text.ElideRight
            text: dialog.body
        }
        Item {
            id: contentHolder

            visible: dialog.content !== null
            width: dialog.availableWidth
            height: dialog.content ? dialog.content.implicitHeight : 0
        }
        Flow {
            id: actionRow

            objectName: "settingsDialog.actions"
            width: dialog.availableWidth
            spacing: 8
            // Right-aligned: the last action stands at the right edge.
            layoutDirection: Qt.RightToLeft
        }
    }

    Component.onCompleted: {
        dialog.contentChanged();
        const items = Array.from(dialog.actions);
        for (let i = items.length - 1; i >= 0; --i)
            items[i].parent = actionRow;
    }
}
