pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "/session": the recap of the coached session that just ended. The header,
// the session summary (generated in the background) and one card per match
// in the order the matches ended; without matches only the header and a
// note. Leaving the page discards the session.
Item {
    id: root

    readonly property SessionAnalysisController controller: SessionAnalysisController {}
    // The shell's scroll view the page sits in; found once the page is up.
    property Flickable scroller: null

    objectName: "sessionAnalysis"
    implicitHeight: column.implicitHeight + 64

    function enclosingFlickable(): Flickable {
        for (let item = root.parent; item; item = item.parent) {
            if (item instanceof Flickable)
                return item as Flickable;
        }
        return null;
    }

    Component.onCompleted: root.scroller = root.enclosingFlickable()

    SectionScrollAnalytics {
        objectName: "session.scrollAnalytics"
        eventName: "s_sessend"
        flickable: root.scroller
        // The empty page places no sections.
        sections: root.controller.isEmpty ? []
            : [{ name: "session_header", item: header }, { name: "session_summary", item: summary },
               { name: "session_matches", item: matchList }]
    }

    Column {
        id: column

        x: 24
        y: 32
        width: root.width - 48
        spacing: 24

        CommonGameHeader {
            id: header

            objectName: "session_header"
            width: column.width
            title: "Session Summary"
            subtitle: "A quick recap of the matches you just played"
            onBack: root.controller.back()
        }
        StyledText {
            objectName: "session.empty"
            visible: root.controller.isEmpty
            width: column.width
            horizontalAlignment: Text.AlignHCenter
            text: "No session data available"
            textStyle: DsType.body
            forcedColor: AppColors.textMuted
        }
        CustomContainer {
            id: summary

            objectName: "session_summary"
            alignment: Qt.AlignLeft | Qt.AlignTop
            visible: !root.controller.isEmpty
            width: column.width
            implicitHeight: summaryColumn.implicitHeight + 2 * summary.verticalPadding
            TourAnchor.key: "tour_session_summary"

            Column {
                id: summaryColumn

                width: summary.width - 2 * summary.horizontalPadding
                spacing: 12

                StyledText {
                    text: "Session Summary"
                    textStyle: AppTextStyles.sessionSummaryTitle
                }
                Row {
                    visible: !root.controller.hasSummary
                    spacing: 10

                    LoadingWidget {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 20
                        height: 20
                        size: 20
                        bare: true
                    }
                    StyledText {
                        objectName: "session.generating"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Generating summary..."
                        textStyle: DsType.body
                        forcedColor: AppColors.textMuted
                    }
                }
                StyledText {
                    objectName: "session.summaryText"
                    visible: root.controller.hasSummary
                    width: summaryColumn.width
                    text: root.controller.summaryText
                    textStyle: AppTextStyles.sessionSummaryContent
                    wrapMode: Text.WordWrap
                }
            }
        }
        Column {
            id: matchList

            objectName: "session_matches"
            visible: !root.controller.isEmpty
            width: column.width
            spacing: 24

            Repeater {
                model: root.controller.matchModel

                // Its "matchData" comes from the row, which keeps the card
                // (and its polling) while the data in it changes.
                SessionSingleMatchAnalysis {
                    required property int index

                    width: column.width
                    viewFullMatchKey: index === 0 ? "tour_session_view_full_match" : ""
                    TourAnchor.key: index === 0 ? "tour_session_match_card" : ""
                }
            }
        }
    }
}
