# The settings kit: page header, group cards, rows, link rows, chips, tags,
# fields, dialogs with the standard confirmation, the result line and the
# slider look.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/coach_patch_qml_types.h
    ${CMAKE_CURRENT_LIST_DIR}/result_line_controller.h ${CMAKE_CURRENT_LIST_DIR}/result_line_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/field_shake_rule.h ${CMAKE_CURRENT_LIST_DIR}/field_shake_rule.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_confirm.h ${CMAKE_CURRENT_LIST_DIR}/settings_confirm.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/SettingsHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsHairline.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsGroup.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsTag.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsLinkRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsField.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsConfirmDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/ResultLine.qml
    ${CMAKE_CURRENT_LIST_DIR}/SettingsSlider.qml)
