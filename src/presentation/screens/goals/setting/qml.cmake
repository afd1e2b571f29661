# The two goal-setting modes and their mode chips.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/goal_setting_rules.h ${CMAKE_CURRENT_LIST_DIR}/goal_setting_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/goals_views.h ${CMAKE_CURRENT_LIST_DIR}/goals_views.cpp
    ${CMAKE_CURRENT_LIST_DIR}/goal_setting_controllers.h ${CMAKE_CURRENT_LIST_DIR}/goal_setting_controllers.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GoalSettingTab.qml
    ${CMAKE_CURRENT_LIST_DIR}/GoalModeChips.qml
    ${CMAKE_CURRENT_LIST_DIR}/SuggestedGoalSetting.qml
    ${CMAKE_CURRENT_LIST_DIR}/CustomGoalSetting.qml
    ${CMAKE_CURRENT_LIST_DIR}/RoleBox.qml)
