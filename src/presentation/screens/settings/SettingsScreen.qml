pragma ComponentBehavior: Bound
import QtQuick
import Quorvalis.Ui

// "/settings": every user setting in one column of titled groups. The page
// owns no data; each section loads, saves and fails on its own, so one that
// cannot reach its service never holds the others back. The page places six
// of the settings tour's anchors; the troubleshooting section places the
// seventh on its report row.
Item {
    id: screen

    readonly property SettingsScreenController controller: SettingsScreenController {}

    objectName: "settingsScreen"
    implicitHeight: page.implicitHeight
    Component.onCompleted: screen.controller.pageShown()

    Column {
        id: page

        width: screen.width

        Item {
            width: 1
            height: 47
        }
        SettingsHeader {
            objectName: "settings.header"
            width: page.width
            eyebrow: "SETTINGS"
            title: "Settings"
            subtitle: "Customise your coaching."
            revealKey: "settings.header"
        }
        Item {
            width: 1
            height: 24
        }
        RevealGroup {
            width: page.width
            seenKey: "settings.panels"
            startDelay: 0
            stagger: 60
            maxStaggered: 4
            rise: 12
            duration: 320
            spacing: 24

            SettingsGroup {
                objectName: "settings.voice"
                width: page.width
                title: "Voice coaching"

                VoiceFeedbackSection {
                    TourAnchor.key: "tour_settings_voice_feedback"
                }
                VoiceChangeSection {
                    TourAnchor.key: "tour_settings_voice_change"
                }
                VoiceVolumeSection {
                    TourAnchor.key: "tour_settings_voice_volume"
                }

                SettingsRow {
                    objectName: "settings.calloutsRow"
                    label: "Coach callouts"
                    description: "When built-in callouts play, and your own timed reminders. Changes apply from your next match."
                    trailing: CustomButton {
                        objectName: "settings.manageCallouts"
                        text: "Manage"
                        variant: ButtonStyles.Text
                        size: ButtonStyles.Small
                        action: () => screen.controller.manageCallouts()
                    }
                }
            }

            SettingsGroup {
                objectName: "settings.display"
                width: page.width
                title: "DISPLAY"

                // Display: UI size, hide during matches.
                UiSizeSection {}
                AutoHideDuringMatchesToggle {}
            }

            RoleHotkeysSection {
                width: page.width
                TourAnchor.key: "tour_settings_role_hotkeys"
            }

            SettingsGroup {
                objectName: "settings.coach"
                width: page.width
                title: "COACH"

                // Coach: bot lobbies, match logs, experimental coach builds.
                BotLobbyCoachingToggle {}
                MatchLogAutoUploadToggle {}
                CoachBinaryChannelToggle {}
            }

            AppUpdatesSection {
                width: page.width
                TourAnchor.key: "tour_settings_app_updates"
            }

            CoachPatchSection {
                width: page.width
            }

            TroubleshootingSection {
                width: page.width
            }

            SettingsGroup {
                objectName: "settings.gettingStarted"
                width: page.width
                title: "GETTING STARTED"

                WelcomeTourReplayRow {
                    onShowTour: screen.controller.showTour()
                }
            }

            SettingsGroup {
                objectName: "settings.accountAndData"
                width: page.width
                title: "ACCOUNT AND DATA"

                DeleteMyDataRow {}
                DeleteMyAccountRow {
                    TourAnchor.key: "tour_settings_delete_account"
                }
            }
        }
        Item {
            width: 1
            height: 32 * AppScale.heightFactor
        }
    }
}
