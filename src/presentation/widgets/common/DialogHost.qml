pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Mounted once at the application's root: builds the dialogs that
// DialogService is asked for, opens them, and answers their result when
// they close. A closed dialog is destroyed.
Item {
    id: host

    objectName: "dialogHost"

    Connections {
        target: DialogService

        function onShowRequested(dialog: Component, properties: var, result: DialogResult) {
            const props = Object.assign({}, properties);
            props.result = result;
            const popup = dialog.createObject(host, props);
            if (!popup) {
                result.resolve(undefined);
                return;
            }
            popup.closed.connect(() => popup.destroy());
            popup.open();
        }
    }

    Component.onCompleted: DialogService.registerHost(host)
    Component.onDestruction: DialogService.unregisterHost(host)
}
