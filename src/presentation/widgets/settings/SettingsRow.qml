pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A label over a description, a trailing control at the right, an optional
// leading view and an optional view below.
Item {
    id: row

    property string label
    property string description
    property Item descriptionView: null
    property Item trailing: null
    property Item leading: null
    property Item below: null
    property bool compact: false
    readonly property real gap: (row.compact ? 12 : 16) * AppScale.heightFactor

    implicitHeight: line.height + 2 * row.gap + (row.below ? row.below.height : 0)

    onTrailingChanged: if (row.trailing) row.trailing.parent = trailingHolder
    onLeadingChanged: if (row.leading) row.leading.parent = leadingHolder
    onDescriptionViewChanged: if (row.descriptionView) row.descriptionView.parent = texts
    onBelowChanged: if (row.below) row.below.parent = belowHolder
    Component.onCompleted: {
        row.trailingChanged();
        row.leadingChanged();
        row.descriptionViewChanged();
        row.belowChanged();
    }

    Item {
        id: line

        y: row.gap
        width: row.width
        height: Math.max(texts.implicitHeight, trailingHolder.height, leadingHolder.height)

        Item {
            id: leadingHolder

            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
        Column {
            id: texts

            anchors.verticalCenter: parent.verticalCenter
            x: leadingHolder.width > 0 ? leadingHolder.width + 12 : 0
            width: line.width - x - (trailingHolder.width > 0 ? trailingHolder.width + 16 : 0)
            spacing: 2

            StyledText {
                textFormat: Text.PlainText
                objectName: "settings-row-label"
                width: texts.width
                textStyle: row.compact ? AppTextStyles.control : AppTextStyles.title
                text: row.label
                wrapMode: Text.Wrap
            }
            StyledText {
                textFormat: Text.PlainText
                objectName: "settings-row-description"
                width: texts.width
                visible: row.descriptionView === null && row.description !== ""
                textStyle: AppTextStyles.small
                text: row.description
                wrapMode: Text.Wrap
            }
        }
        Item {
            id: trailingHolder

            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    Item {
        id: belowHolder

        y: line.y + line.height + row.gap
        width: childrenRect.width
        height: childrenRect.height
    }
}
