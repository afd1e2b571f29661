pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One table cell of the monitor: monospace at 11, in its tone or the
// secondary one, bold or regular, selectable when asked, with an optional
// icon before it. Its text is outside input (process names, routes, event
// texts), so it is always drawn as plain text.
Item {
    id: cell

    // {text, tone, bold, selectable, icon, iconLabel}
    property var cellData: ({})
    readonly property string text: String(cell.cellData.text ?? "")
    readonly property color toneColor: PerfKit.toneColor(String(cell.cellData.tone ?? ""), PerfKit.secondary)
    readonly property font cellFont: PerfKit.monoFont(11, cell.cellData.bold === true ? 700 : 400)
    readonly property bool hasIcon: String(cell.cellData.icon ?? "") !== ""

    implicitWidth: (cell.hasIcon ? 16 : 0) + (cell.cellData.selectable === true ? editable.implicitWidth : plain.implicitWidth)
    implicitHeight: Math.max(cell.hasIcon ? 14 : 0,
                             cell.cellData.selectable === true ? editable.implicitHeight : plain.implicitHeight)

    TintedSvg {
        id: glyph

        visible: cell.hasIcon
        width: 14
        height: 14
        anchors.verticalCenter: parent.verticalCenter
        source: cell.hasIcon ? PerfKit.icon(String(cell.cellData.icon)) : ""
        color: cell.toneColor
        Accessible.role: Accessible.Graphic
        Accessible.name: String(cell.cellData.iconLabel ?? "")
    }

    Text {
        id: plain

        visible: cell.cellData.selectable !== true
        x: cell.hasIcon ? 16 : 0
        width: cell.width - plain.x
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        wrapMode: Text.WrapAnywhere
        font: cell.cellFont
        color: cell.toneColor
        text: plain.visible ? cell.text : ""
    }

    TextEdit {
        id: editable

        visible: cell.cellData.selectable === true
        x: cell.hasIcon ? 16 : 0
        width: cell.width - editable.x
        anchors.verticalCenter: parent.verticalCenter
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.WrapAnywhere
        font: cell.cellFont
        color: cell.toneColor
        selectionColor: AppColors.selectedFill
        text: editable.visible ? cell.text : ""
        Accessible.role: Accessible.StaticText
        Accessible.name: editable.text
    }
}
