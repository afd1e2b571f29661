pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Damage the frontliner absorbed, and against the damage they dealt how much
// of their own output that is.
Item {
    id: root

    required property var modelData
    readonly property bool none: root.modelData.none === true

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    implicitHeight: root.none ? noneText.implicitHeight : column.implicitHeight

    OfflaneNote {
        id: noneText

        objectName: "offlane-damage-none"
        visible: root.none
        width: root.width
        text: root.modelData.noneText || ""
    }
    Column {
        id: column

        visible: !root.none
        width: root.width

        Item {
            width: column.width
            height: taken.implicitHeight

            StyledText {
                id: taken

                objectName: "offlane-damage-taken"
                width: Math.min(implicitWidth, Math.max(0, column.width - takenLabel.implicitWidth - 8))
                text: root.modelData.taken || ""
                textStyle: PgaV3TextStyles.numberLg(AppColors.textPrimary)
                clip: true
            }
            StyledText {
                id: takenLabel

                x: taken.width + 8
                anchors.baseline: taken.baseline
                text: root.modelData.takenLabel || ""
                textStyle: PgaV3TextStyles.label()
            }
        }
        Item {
            visible: root.modelData.showDealt === true
            width: 1
            height: 8
        }
        Flow {
            id: dealt

            visible: root.modelData.showDealt === true
            width: column.width
            spacing: 6

            StyledText {
                text: root.modelData.dealtLabel || ""
                textStyle: PgaV3TextStyles.label()
            }
            StyledText {
                objectName: "offlane-damage-dealt"
                width: Math.min(implicitWidth, dealt.width)
                text: root.modelData.dealt || ""
                textStyle: PgaV3TextStyles.number()
                clip: true
            }
            Text {
                objectName: "offlane-damage-soak"
                visible: root.modelData.showSoak === true
                width: Math.min(implicitWidth, dealt.width)
                text: root.modelData.soak || ""
                font.family: PgaV3TextStyles.body().font.family
                font.pixelSize: PgaV3TextStyles.body().font.pixelSize
                color: AppColors.textMuted
                wrapMode: Text.Wrap
            }
        }
    }
}
