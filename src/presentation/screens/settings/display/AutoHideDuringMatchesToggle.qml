import QtQuick
import Quorvalis.Ui

// The switch for hiding the window when a match starts.
SettingsSwitchRow {
    objectName: "auto-hide-during-matches"
    controller: AutoHideDuringMatchesToggleController {}
}
