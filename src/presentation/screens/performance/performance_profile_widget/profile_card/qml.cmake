list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/profile_overview_text.h ${CMAKE_CURRENT_LIST_DIR}/profile_overview_text.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PerformanceHeaderBand.qml
    ${CMAKE_CURRENT_LIST_DIR}/ProfileOverviewCard.qml)
