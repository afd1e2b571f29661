import QtQuick
import Quorvalis.Ui

// The two tabs side by side, as the callouts screen shows each, with the
// root's dialog host.
Rectangle {
    color: AppColors.background

    Row {
        x: 32
        y: 32
        spacing: 32

        CustomPromptsTab {
            width: 660
        }
        ConditionalRulesTab {
            width: 660
        }
    }
    DialogHost {
        anchors.fill: parent
    }
}
