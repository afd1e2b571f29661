# The recent matches graph: its pure geometry, the summary it shows, the
# painted chart and the section around it.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/row_fields.h ${CMAKE_CURRENT_LIST_DIR}/row_fields.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recent_matches_geometry.h ${CMAKE_CURRENT_LIST_DIR}/recent_matches_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recent_matches_graph_data.h ${CMAKE_CURRENT_LIST_DIR}/recent_matches_graph_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/most_recent_matches_line_chart.h
    ${CMAKE_CURRENT_LIST_DIR}/most_recent_matches_line_chart.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/MostRecentMatchesGraph.qml
    ${CMAKE_CURRENT_LIST_DIR}/RecentMatchTooltip.qml)
