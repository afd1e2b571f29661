pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The page's eyebrow and headline; the headline rises in once per process
// and again whenever the tab is entered anew.
Column {
    id: root

    spacing: 8

    PerfEyebrow {
        objectName: "performance-header-eyebrow"
        width: Math.min(implicitWidth, root.width > 0 ? root.width : implicitWidth)
        text: "Performance profile"
    }
    Reveal {
        width: Math.min(headline.implicitWidth, root.width > 0 ? root.width : headline.implicitWidth)
        height: headline.implicitHeight
        delay: 0
        rise: 12
        duration: 320
        seenKey: "performance.header"
        replayOnEntrance: true

        StyledText {
            id: headline

            objectName: "performance-header-headline"
            width: parent.width
            text: "Your recent matches, measured"
            textStyle: PerfType.headline
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
