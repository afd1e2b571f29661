# The performance profile tab: its controller and screen, the locked view,
# the no-data page and the slot of the role insights.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/performance_screen_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/performance_screen_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PerformanceScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerformanceLockedView.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerformanceProfileEmptyScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsSection.qml)
