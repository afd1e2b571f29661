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
    // The sections the page's scroll analytics follow, by section name. The
    // takes' keys go by position, so a missing laning review gives
    // "debrief_laning" to the mid game.
    // The group of panels, while there is an analysis to show.
    readonly property var panels: body.count > 0 ? body.itemAt(0) : null
    readonly property var sectionItems: view.panels ? view.panels.sections : ({})

    implicitHeight: view.panels ? view.panels.implicitHeight + 28 + 60 : 0

    PgaDebriefController {
        id: controller

        objectName: "pgaDebriefController"
        matchId: view.matchId
    }
    // Made when the analysis is there, so its entrance is seen.
    Repeater {
        id: body

        model: controller.hasDocument ? 1 : 0

        RevealGroup {
            id: group

            readonly property var sections: {
                const map = { "debrief_hero": heroPanel };
                const keys = ["debrief_laning", "debrief_midgame", "debrief_lategame"];
                const takes = [take0, take1, take2];
                for (let i = 0; i < controller.phaseCount && i < 3; ++i)
                    map[keys[i]] = takes[i];
                return map;
            }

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

                PgaDebriefHeroSection {
                    id: heroPanel

                    objectName: "debrief-hero-section"
                    width: view.width
                    controller: controller
                    tourKey: "tour_pga_match_summary"
                }
                Item {
                    width: 1
                    height: controller.phaseCount > 0 ? 24 : 0
                }
            }
            Item {
                id: take0

                objectName: "debrief-take-0"
                visible: controller.phaseCount > 0
                width: view.width
                TourAnchor.key: controller.phaseCount > 0 ? "tour_pga_early_game" : ""
            }
            Item {
                id: take1

                objectName: "debrief-take-1"
                visible: controller.phaseCount > 1
                width: view.width
            }
            Item {
                id: take2

                objectName: "debrief-take-2"
                visible: controller.phaseCount > 2
                width: view.width
            }
        }
    }
}
