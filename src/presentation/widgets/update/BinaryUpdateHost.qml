pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Sits around the routed content: tells the full updater once that the
// coach is ready, and puts up the forced-update dialog (once) while the
// updater holds a release the installed version must take. The content is
// shown unchanged.
Item {
    id: host

    default property alias child: holder.data
    property BinaryUpdateViewModel service: UpdateViews.binary
    property QtObject goalSetting: UpdateViews.goalSetting
    readonly property BinaryUpdateHostController controller: controller

    objectName: "binaryUpdateHost"

    Item {
        id: holder

        anchors.fill: parent
    }

    BinaryUpdateHostController {
        id: controller

        service: host.service
        goalSetting: host.goalSetting
        // The dialogs' host exists once the root has mounted it; until
        // then a found forced release waits for it.
        dialogHostReady: DialogService.hostMounted
        onShowDialog: {
            const result = DialogService.show(host._forcedDialog, { service: host.service });
            if (result.finished)
                controller.dialogClosed();
            else
                result.resolved.connect(() => controller.dialogClosed());
        }
    }

    // Made by the dialogs' host, outside this file's context, so not a
    // bound inline component.
    readonly property Component _forcedDialog: Qt.createComponent("ForcedBinaryUpdateDialog.qml")
}
