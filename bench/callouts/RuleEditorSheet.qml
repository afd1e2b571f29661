import QtQuick
import Quorvalis.Ui

// The conditional rules tab as the callouts page shows it, with the root's
// dialog host, where the rule editor opens.
Rectangle {
    color: AppColors.background

    ConditionalRulesTab {
        x: 32
        y: 32
        width: 660
    }
    DialogHost {
        anchors.fill: parent
    }
}
