import QtQuick

// Children in runs aligned to the end, kept in their order: a run takes as
// many as fit, `spacing` apart; runs stand `runSpacing` apart.
Item {
    id: root

    property real spacing: 20
    property real runSpacing: 10

    function relayout() {
        const items = [];
        for (let i = 0; i < root.children.length; ++i) {
            const child = root.children[i];
            if (child.visible && child.objectName !== "carry-wrap-repeater")
                items.push(child);
        }
        let y = 0;
        let start = 0;
        let maxRun = 0;
        while (start < items.length) {
            let end = start;
            let runWidth = 0;
            let runHeight = 0;
            while (end < items.length) {
                const w = items[end].implicitWidth;
                const next = end === start ? w : runWidth + root.spacing + w;
                if (end > start && next > root.width)
                    break;
                runWidth = next;
                runHeight = Math.max(runHeight, items[end].implicitHeight);
                ++end;
            }
            let x = Math.max(0, root.width - runWidth);
            for (let j = start; j < end; ++j) {
                items[j].x = x;
                items[j].y = y;
                items[j].width = Math.min(items[j].implicitWidth, root.width);
                x += items[j].implicitWidth + root.spacing;
            }
            maxRun = Math.max(maxRun, runWidth);
            y += runHeight + (end < items.length ? root.runSpacing : 0);
            start = end;
        }
        root.implicitHeight = y;
        root.contentWidth = maxRun;
    }

    property real contentWidth: 0

    onWidthChanged: relayout()
    onChildrenChanged: relayout()
    Component.onCompleted: relayout()
}
