import QtQuick
import Quorvalis.Ui

// The switch for coaching in bot and custom lobbies, from the coach's next start.
SettingsSwitchRow {
    objectName: "bot-lobby-coaching"
    controller: BotLobbyCoachingToggleController {}
}
