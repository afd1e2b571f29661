# The guided tour's QML-facing types.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tour_anchor.h ${CMAKE_CURRENT_LIST_DIR}/tour_anchor.cpp)
