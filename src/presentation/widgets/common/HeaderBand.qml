pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The standard screen header: optional leading view and eyebrow, then a
// headline and subtitle that enter with Reveal once per seenKey and replay
// when their main tab is entered again.
Column {
    id: root

    property string title: ""
    property string eyebrow: ""
    property string subtitle: ""
    // A view above the header (a wordmark, for instance).
    property Item leading: null
    required property string seenKey
    // Qt.AlignLeft (start) or Qt.AlignHCenter.
    property int alignment: Qt.AlignLeft
    // Decided once, at the first build.
    readonly property bool atRest: root.seenKey.length > 0 && Entrance.seen(root.seenKey)
    readonly property bool centred: root.alignment === Qt.AlignHCenter

    Item {
        visible: root.leading !== null
        width: root.width
        height: root.leading ? root.leading.height : 0
        children: root.leading ? [root.leading] : []
    }
    Item {
        visible: root.leading !== null
        width: 1
        height: AppTheme.headerBandLeadingGap
    }

    StyledText {
        visible: root.eyebrow.length > 0
        text: root.eyebrow.toUpperCase()
        textStyle: DsType.eyebrow()
        width: root.width
        horizontalAlignment: root.centred ? Text.AlignHCenter : Text.AlignLeft
    }
    Item {
        visible: root.eyebrow.length > 0
        width: 1
        height: AppTheme.headerBandEyebrowGap
    }

    Reveal {
        width: root.width
        delay: 0
        animate: !root.atRest
        replayOnEntrance: true

        StyledText {
            objectName: "header-band-headline"
            width: parent.width
            text: root.title
            textStyle: DsType.headline
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            horizontalAlignment: root.centred ? Text.AlignHCenter : Text.AlignLeft
        }
    }

    Item {
        width: 1
        height: AppTheme.headerBandSubtitleGap
    }

    Reveal {
        width: root.width
        delay: 60
        animate: !root.atRest
        replayOnEntrance: true

        StyledText {
            objectName: "header-band-subtitle"
            width: Math.min(parent.width, AppTheme.headerBandSubtitleMaxWidth)
            x: root.centred ? (parent.width - width) / 2 : 0
            text: root.subtitle
            textStyle: DsType.body
            wrapMode: Text.WordWrap
            horizontalAlignment: root.centred ? Text.AlignHCenter : Text.AlignLeft
        }
    }
}
