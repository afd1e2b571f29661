list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/OfflanePhaseBlocks.qml
    ${CMAKE_CURRENT_LIST_DIR}/OfflaneSuppressionBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/OfflaneCcBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/OfflaneDamageTakenBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/OfflaneNote.qml)
list(APPEND QUORVALIS_QML_SOURCES ${CMAKE_CURRENT_LIST_DIR}/offlane_phases_view.h ${CMAKE_CURRENT_LIST_DIR}/offlane_phases_view.cpp)
