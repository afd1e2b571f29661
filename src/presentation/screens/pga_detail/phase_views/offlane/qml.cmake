list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/OfflanePhaseBlocks.qml)
list(APPEND QUORVALIS_QML_SOURCES ${CMAKE_CURRENT_LIST_DIR}/offlane_phases_view.h ${CMAKE_CURRENT_LIST_DIR}/offlane_phases_view.cpp)
