# The game-state-integration set-up screen and the system folder picker it
# asks for the game's folder.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gsi_setup_qml_types.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GsiSetupScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/SystemFolderPicker.qml)
