# The app bar, its profile menu and the player's avatar.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/app_bar_controller.h ${CMAKE_CURRENT_LIST_DIR}/app_bar_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_bar_fonts.h ${CMAKE_CURRENT_LIST_DIR}/app_bar_fonts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/coach_health_qml_types.h
    ${CMAKE_CURRENT_LIST_DIR}/coached_session_cue.h ${CMAKE_CURRENT_LIST_DIR}/coached_session_cue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_avatar_url.h ${CMAKE_CURRENT_LIST_DIR}/profile_avatar_url.cpp
    ${CMAKE_CURRENT_LIST_DIR}/profile_photo.h ${CMAKE_CURRENT_LIST_DIR}/profile_photo.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/ProfileAvatar.qml
    ${CMAKE_CURRENT_LIST_DIR}/ProfileMenuRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/ProfileMenuPanel.qml
    ${CMAKE_CURRENT_LIST_DIR}/ProfileMenuButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/LogoutDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsGearButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/CoachHealthIndicator.qml
    ${CMAKE_CURRENT_LIST_DIR}/CoachCalloutsButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/StartCoachedSessionButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/AppBarLeftSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/AppBarRightSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/CustomAppBar.qml)
