pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// One of the update views' icons, tinted.
TintedSvg {
    id: icon

    // A BinaryUpdateViewModel.Icon, or "warning" and "close" by name.
    property int kind: BinaryUpdateViewModel.NoIcon
    property string name: ""

    readonly property string _file: {
        if (icon.name !== "")
            return icon.name;
        switch (icon.kind) {
        case BinaryUpdateViewModel.SystemUpdate:
            return "system-update";
        case BinaryUpdateViewModel.CloudDownload:
            return "cloud-download";
        case BinaryUpdateViewModel.Verified:
            return "verified";
        case BinaryUpdateViewModel.Clock:
            return "clock";
        case BinaryUpdateViewModel.Restore:
            return "restore";
        case BinaryUpdateViewModel.Error:
            return "error";
        }
        return "";
    }

    width: 14
    height: 14
    source: icon._file === "" ? "" : "qrc:/qt/qml/Quorvalis/Ui/presentation/widgets/update/icons/" + icon._file + ".svg"
}
