pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// The debrief tab of one match: the hero panel, then a place for each phase
// take the analysis has. It shows the held analysis of its own match only,
// and enters once per match in a run of the app.
Item {
    id: view

    property string matchId
    readonly property alias controller: controller
    // The group of panels, while there is an analysis to show.
    readonly property Item panels: body.count > 0 ? body.itemAt(0) : null

    implicitHeight: view.panels ? view.panels.implicitHeight + 28 + 60 : 0

    PgaDebriefController {
        id: controller

        objectName: "pgaDebriefController"
        matchId: view.matchId
    }
    PgaDebriefPhaseTakes {
        id: takes

        document: controller.document
    }
    // Made when the analysis is there, so its entrance is seen.
    Repeater {
        id: body

        model: controller.hasDocument ? 1 : 0

        RevealGroup {
            objectName: "debrief-panels"
            y: 28
            width: view.width
            stagger: 60
            maxStaggered: 4
            startDelay: 0
            rise: 12
            duration: 320
            seenKey: "debrief.panels." + view.matchId

            Column {
                width: view.width

                // The panels are named after the sections the page's scroll
                // reports follow.
                PgaDebriefHeroSection {
                    objectName: "debrief_hero"
                    width: view.width
                    controller: controller
                    tourKey: "tour_pga_match_summary"
                }
                Item {
                    width: 1
                    height: takes.count > 0 ? 24 : 0
                }
            }
            // The takes' section names go by position, so a review without
            // the laning phase gives "debrief_laning" to the mid game.
            PgaDebriefPhaseTake {
                objectName: takes.count > 0 ? "debrief_laning" : ""
                visible: takes.count > 0
                width: view.width
                takes: takes
                take: takes.count > 0 ? takes.takes[0] : null
                TourAnchor.key: takes.count > 0 ? "tour_pga_early_game" : ""
            }
            PgaDebriefPhaseTake {
                objectName: takes.count > 1 ? "debrief_midgame" : ""
                visible: takes.count > 1
                width: view.width
                takes: takes
                take: takes.count > 1 ? takes.takes[1] : null
            }
            PgaDebriefPhaseTake {
                objectName: takes.count > 2 ? "debrief_lategame" : ""
                visible: takes.count > 2
                width: view.width
                takes: takes
                take: takes.count > 2 ? takes.takes[2] : null
            }
        }
    }
}
