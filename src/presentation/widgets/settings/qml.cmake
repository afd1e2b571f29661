# The settings kit: page header, group cards, rows and tags.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/coach_patch_qml_types.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/SettingsHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsHairline.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsGroup.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsTag.qml)
