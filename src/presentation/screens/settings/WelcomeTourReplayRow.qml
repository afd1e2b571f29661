import QtQuick
import Quorvalis.Ui

// Replays the welcome tour from its first stop, marks of an earlier run
// cleared; the page takes the player to the profile tab first.
SettingsRow {
    id: row

    signal showTour()

    objectName: "settings.welcomeTourRow"
    label: "Welcome tour"
    description: "Replay the tour across Performance, Goal setting, Session end, Game analysis and Settings."
    trailing: CustomButton {
        objectName: "settings.showTour"
        text: "Show tour"
        variant: ButtonStyles.Outlined
        size: ButtonStyles.Small
        action: () => row.showTour()
    }
}
