# The all-stats mode: its wheel, chips and focus dock.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ri_all_stats.h ${CMAKE_CURRENT_LIST_DIR}/ri_all_stats.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_all_stats_radar.h ${CMAKE_CURRENT_LIST_DIR}/ri_all_stats_radar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_all_stats_web_painter.h ${CMAKE_CURRENT_LIST_DIR}/ri_all_stats_web_painter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_all_stats_qml.h ${CMAKE_CURRENT_LIST_DIR}/ri_all_stats_qml.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsAllStatsView.qml
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsRadar.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiHoverRegion.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiStatRailChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiRailGroup.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiFocusDock.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiShareBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiTickStrip.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiGradeInfo.qml)
