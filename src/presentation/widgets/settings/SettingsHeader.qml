pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// A settings page header: the eyebrow (static), the title and the subtitle
// revealing once per key for the life of the process.
Column {
    id: header

    property string eyebrow
    property string title
    property string subtitle
    property string revealKey

    spacing: 8 * AppScale.heightFactor

    StyledText {
        textFormat: Text.PlainText
        objectName: "settings-header-eyebrow"
        width: Math.min(header.width, implicitWidth)
        textStyle: AppTextStyles.eyebrow
        text: header.eyebrow.toUpperCase()
    }
    Reveal {
        width: header.width
        seenKey: header.revealKey !== "" ? header.revealKey + ".title" : ""
        replayOnEntrance: false

        StyledText {
            textFormat: Text.PlainText
            objectName: "settings-header-headline"
            // Screen readers move between a page's headings.
            Accessible.role: Accessible.Heading
            Accessible.name: header.title
            width: parent.width
            textStyle: AppTextStyles.headline
            text: header.title
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
    Reveal {
        width: header.width
        visible: header.subtitle !== ""
        delay: 60
        seenKey: header.revealKey !== "" ? header.revealKey + ".subtitle" : ""
        replayOnEntrance: false

        StyledText {
            textFormat: Text.PlainText
            width: Math.min(parent.width, 560 * AppScale.widthFactor)
            textStyle: AppTextStyles.body
            text: header.subtitle
            wrapMode: Text.Wrap
        }
    }
}
