import QtQuick
import Quorvalis.Ui

// The three voice sections in one group, as the settings page holds them.
Rectangle {
    color: AppColors.background

    SettingsGroup {
        x: 48
        y: 48
        width: parent.width - 96
        title: "Voice coaching"

        VoiceFeedbackSection {}
        VoiceChangeSection {}
        VoiceVolumeSection {}
    }
}
