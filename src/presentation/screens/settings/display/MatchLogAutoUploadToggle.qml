import QtQuick
import Quorvalis.Ui

// The switch for uploading match logs; a change is sent to a configured coach at once.
SettingsSwitchRow {
    objectName: "match-log-auto-upload"
    controller: MatchLogAutoUploadToggleController {}
}
