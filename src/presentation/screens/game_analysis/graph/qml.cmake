# The recent matches graph: its pure geometry, the painted chart and the
# section around it.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/recent_matches_geometry.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/MostRecentMatchesGraph.qml)
