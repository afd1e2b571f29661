# The settings page's app updates and coach patches sections.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/update_section_texts.h ${CMAKE_CURRENT_LIST_DIR}/update_section_texts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/code_push_cache.h ${CMAKE_CURRENT_LIST_DIR}/code_push_cache.cpp
    ${CMAKE_CURRENT_LIST_DIR}/app_updates_section_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/app_updates_section_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/coach_patch_section_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/coach_patch_section_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/AppUpdatesSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/BinaryUpdateSettingsSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/CoachPatchSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/UpdatesValueLine.qml)
