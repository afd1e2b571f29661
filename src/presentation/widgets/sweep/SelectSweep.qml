pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The accent fill of one selectable item: it sweeps in from `direction`'s
// edge when selected and back toward it when deselected, or follows the
// row's relay while a travel passes over the item. Reduced motion fades
// instead; outside the foreground it jumps.
Item {
    id: root

    property bool selected: false
    property color fillColor: AppColors.accent
    default property alias content: holder.data
    // SweepDirection order: 0 up, 1 right, 2 down, 3 left.
    property int direction: 3
    property real cutWidth: CutShapeBorder.themeCut.width
    property real cutHeight: CutShapeBorder.themeCut.height
    property SweepRelay relay: null
    property int slotIndex: -1
    // The controller: 0 to 1 in linear time.
    property real progress: 0
    property bool runningForward: true
    readonly property real sweep: SelectSweepDirection.curved(root.progress, root.runningForward)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Component.onCompleted: {
        root.progress = root.selected ? 1 : 0;
        MotionEnvironment.track(controller);
    }

    onSelectedChanged: {
        controller.stop();
        root.runningForward = root.selected;
        if (!MotionEnvironment.foreground) {
            root.progress = root.selected ? 1 : 0;
            return;
        }
        const remaining = root.selected ? 1 - root.progress : root.progress;
        const full = root.selected ? (MotionEnvironment.reduced ? 120 : 180) : 120;
        controller.duration = Math.max(1, Math.round(full * remaining));
        controller.to = root.selected ? 1 : 0;
        controller.start();
    }

    NumberAnimation {
        id: controller

        target: root
        property: "progress"
    }
    Connections {
        target: MotionEnvironment

        function onForegroundChanged() {
            if (!MotionEnvironment.foreground && controller.running) {
                controller.stop();
                root.progress = root.selected ? 1 : 0;
            }
        }
    }

    Item {
        id: clipper

        readonly property var relayRect: {
            // The revision is read so the clip follows every step of a travel.
            if (!root.relay || root.slotIndex < 0 || MotionEnvironment.reduced || root.relay.revision < 0)
                return undefined;
            return root.relay.fillRect(root.slotIndex, Qt.size(root.width, root.height));
        }
        readonly property rect area: MotionEnvironment.reduced ? Qt.rect(0, 0, root.width, root.height)
            : clipper.relayRect !== undefined ? clipper.relayRect
            : SelectSweepDirection.sweepRect(Qt.size(root.width, root.height), root.direction, root.sweep)

        objectName: "select-sweep-clip"
        x: clipper.area.x
        y: clipper.area.y
        width: clipper.area.width
        height: clipper.area.height
        clip: true
        opacity: MotionEnvironment.reduced ? root.progress : 1

        CutShape {
            objectName: "select-sweep-fill"
            x: -clipper.x
            y: -clipper.y
            width: root.width
            height: root.height
            cutWidth: root.cutWidth
            cutHeight: root.cutHeight
            fillColor: root.fillColor
        }
    }
    Item {
        id: holder

        anchors.fill: parent
    }
}
