pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The session summary's header: a back arrow, the title and the recap line.
Column {
    id: root

    property string title
    property string subtitle: "A quick recap of the matches you just played"

    signal back

    Row {
        spacing: 12 * AppScale.widthFactor

        PressableTap {
            id: arrow

            objectName: "game-header-back"
            width: 32
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: "Back"
            cutWidth: 4
            cutHeight: 7
            glowColor: AppColors.textBody
            onTapped: root.back()

            TintedSvg {
                width: 32
                height: 32
                source: "qrc:/qt/qml/Quorvalis/Ui/assets/icons/arrow-back.svg"
                color: arrow.states.hovered || arrow.activeFocus ? AppColors.textBright : AppColors.textPrimary
            }
        }
        StyledText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            textStyle: AppTextStyles.sessionHeading
        }
    }
    Item {
        width: 1
        height: 4 * AppScale.heightFactor
    }
    StyledText {
        text: root.subtitle
        textStyle: AppTextStyles.sessionHeadingSubTitle
    }
    Item {
        width: 1
        height: 4 * AppScale.heightFactor
    }
}
