# The goal card and the text rules of its focus areas.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/goal_text_rules.h ${CMAKE_CURRENT_LIST_DIR}/goal_text_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/goal_setting_card_controller.h ${CMAKE_CURRENT_LIST_DIR}/goal_setting_card_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GoalSettingCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/GoalHeroTile.qml
    ${CMAKE_CURRENT_LIST_DIR}/GoalHeroDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/GoalFocusVerdict.qml)
