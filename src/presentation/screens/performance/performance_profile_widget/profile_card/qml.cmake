list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PerformanceHeaderBand.qml
    ${CMAKE_CURRENT_LIST_DIR}/ProfileOverviewCard.qml)
