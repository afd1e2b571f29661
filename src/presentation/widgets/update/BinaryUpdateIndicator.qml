pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The app bar's chip for a full update on its way, waiting, installing or
// failed: nothing (and no space) when the model shows no chip.
Item {
    id: root

    // The full updater's model; none shows nothing.
    property BinaryUpdateViewModel service: UpdateViews.binary
    readonly property bool shown: root.service !== null && root.service.chipShown

    objectName: "binaryUpdateIndicator"
    visible: root.shown
    implicitWidth: root.shown ? chip.implicitWidth : 0
    implicitHeight: chip.implicitHeight

    BinaryUpdateChip {
        id: chip

        icon: root.service && root.service.chipIcon !== BinaryUpdateViewModel.Ring
              ? iconSource.source : ""
        label: root.service ? root.service.chipLabel : ""
        color: root.service ? root.service.chipColor : "white"
        tooltip: root.service ? root.service.chipTooltip : ""
        leading: root.service && root.service.chipIcon === BinaryUpdateViewModel.Ring ? ring : null
        tapAction: root.service && root.service.chipTappable ? function () { root.service.chipTap(); } : null
    }

    // Resolves the icon's file; never drawn itself.
    UpdateIcon {
        id: iconSource

        visible: false
        kind: root.service ? root.service.chipIcon : BinaryUpdateViewModel.NoIcon
    }

    ProgressRing {
        id: ring

        objectName: "binaryUpdateIndicator.ring"
        width: 14
        height: 14
        visible: chip.leading === ring
        value: root.service ? root.service.chipRing : 0
        color: root.service ? root.service.chipColor : "white"
    }
}
