list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/overall_stats_figures.h ${CMAKE_CURRENT_LIST_DIR}/overall_stats_figures.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/OverallStatsSection.qml)
