# The display and coach toggles of the settings page: UI size, hiding the
# window during matches, bot lobbies, match logs and the coach build track.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/display_and_coach_toggles.h
    ${CMAKE_CURRENT_LIST_DIR}/display_and_coach_toggles.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/SettingsSwitchRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/UiSizeSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/AutoHideDuringMatchesToggle.qml
    ${CMAKE_CURRENT_LIST_DIR}/BotLobbyCoachingToggle.qml
    ${CMAKE_CURRENT_LIST_DIR}/MatchLogAutoUploadToggle.qml
    ${CMAKE_CURRENT_LIST_DIR}/CoachBinaryChannelToggle.qml)
