# The settings page's troubleshooting group and its log file dialog.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/troubleshooting_section_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/troubleshooting_section_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/TroubleshootingSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/TroubleshootingGlyph.qml
    ${CMAKE_CURRENT_LIST_DIR}/LogFileDialog.qml)
