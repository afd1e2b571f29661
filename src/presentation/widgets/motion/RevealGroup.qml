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

    // Item and wrapper pairs, in order; a wrapper follows its item when the
    // list changes, so a running entrance is kept.
    property var wrapped: []
    property bool started: false

    function rebuild() {
        if (!root.started)
            return;
        const kept = [];
        for (let i = 0; i < root.items.length; ++i) {
            const item = root.items[i];
            let entry = root.wrapped.find(e => e.item === item);
            if (!entry) {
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
                entry = { item: item, reveal: reveal };
            }
            kept.push(entry);
        }
        // The same items in the same order (a list made anew on every change
        // of what it is bound to): nothing to do. Parenting the wrappers
        // again would make their entrances start over.
        if (kept.length === root.wrapped.length && kept.every((entry, i) => entry === root.wrapped[i]))
            return;
        for (const old of root.wrapped) {
            if (!kept.includes(old)) {
                if (old.item && old.item.parent === old.reveal.contentItem)
                    old.item.parent = null;
                old.reveal.destroy();
            }
        }
        // Parenting again in list order puts the wrappers in that order.
        for (const entry of kept)
            entry.reveal.parent = null;
        for (const entry of kept)
            entry.reveal.parent = column;
        root.wrapped = kept;
        root.reveals = kept.map(e => e.reveal);
    }

    // Items given after creation are wrapped and drawn too.
    onItemsChanged: root.rebuild()
    Component.onCompleted: {
        root.started = true;
        root.rebuild();
    }
}
