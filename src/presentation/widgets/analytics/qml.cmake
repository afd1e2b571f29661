# Analytics helpers that screens place beside their views.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/section_scroll_analytics.h ${CMAKE_CURRENT_LIST_DIR}/section_scroll_analytics.cpp)
