# The settings page's sections: role hotkeys and their key capture.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_key_label.h ${CMAKE_CURRENT_LIST_DIR}/hotkey_key_label.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_settings_source.h ${CMAKE_CURRENT_LIST_DIR}/hotkey_settings_source.cpp
    ${CMAKE_CURRENT_LIST_DIR}/role_hotkeys_section_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/role_hotkeys_section_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkey_capture_dialog.h ${CMAKE_CURRENT_LIST_DIR}/hotkey_capture_dialog.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/RoleHotkeysSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/HotkeyRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/HotkeyCaptureDialogView.qml)
