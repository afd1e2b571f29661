# The role insights panel: its controller and rules, the header, mode bar,
# coaching list, locked view, role card with the mini goals tracker, and the
# benchmark link.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ri_panel_rules.h ${CMAKE_CURRENT_LIST_DIR}/ri_panel_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/role_insights_panel_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/role_insights_panel_controller.cpp)
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ri_panel_items.h ${CMAKE_CURRENT_LIST_DIR}/ri_panel_items.cpp)
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ri_panel_rules_qml.h ${CMAKE_CURRENT_LIST_DIR}/ri_panel_rules_qml.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsPanel.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiPanelHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiModeBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiRoleTab.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiSectionHeading.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiBackdropSlot.qml
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsUnavailable.qml
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsCoaching.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiCountTag.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiCoachingRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsLocked.qml
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsRoleCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiSideHeading.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiMiniGoalsTracker.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiGoalRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiBenchmarkLink.qml)
