pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// Staggers its items into view: the first maxStaggered enter one after the
// other, the rest appear at once and never replay.
Item {
    id: root

    default property list<Item> items
    property int stagger: 40
    property int maxStaggered: 8
    property int startDelay: 0
    property real rise: 12
    property int duration: 320
    property string seenKey: ""
    property real spacing: 0
    // Decided once, when the group starts.
    readonly property bool atRest: root.seenKey.length > 0 && Entrance.seen(root.seenKey)
    // The Reveal around each item, in order (filled when the group starts).
    property list<Item> reveals

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column

        spacing: root.spacing
    }

    Component {
        id: wrapper

        Reveal {}
    }

    Component.onCompleted: {
        const created = [];
        for (let i = 0; i < root.items.length; ++i) {
            const item = root.items[i];
            const delay = Entrance.delayOrNone(i, root.stagger, root.maxStaggered, root.startDelay);
            const reveal = wrapper.createObject(column, {
                objectName: item.objectName.length > 0 ? item.objectName + ".reveal" : "",
                delay: Math.max(0, delay),
                rise: root.rise,
                duration: root.duration,
                animate: !root.atRest && i < root.maxStaggered,
                replayOnEntrance: i < root.maxStaggered
            }) as Reveal;
            item.parent = reveal.contentItem;
            created.push(reveal);
        }
        root.reveals = created;
    }
}
