# The settings page, its own rows, and the role hotkeys section with its key
# capture. The other sections live in the folders below, each with its own
# fragment.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/settings_screen_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/settings_screen_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_key_label.h ${CMAKE_CURRENT_LIST_DIR}/hotkey_key_label.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_settings_source.h ${CMAKE_CURRENT_LIST_DIR}/hotkey_settings_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/role_hotkeys_section_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/role_hotkeys_section_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_capture_dialog.h ${CMAKE_CURRENT_LIST_DIR}/hotkey_capture_dialog.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/SettingsScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/WelcomeTourReplayRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/RoleHotkeysSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/HotkeyRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/HotkeyCaptureDialogView.qml)
