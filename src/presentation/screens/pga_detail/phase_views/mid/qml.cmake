list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/MidPhaseBlocks.qml
    ${CMAKE_CURRENT_LIST_DIR}/MidVsBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/MidDiffRow.qml
    ${CMAKE_CURRENT_LIST_DIR}/MidRuneDossier.qml
    ${CMAKE_CURRENT_LIST_DIR}/MidRuneMini.qml
    ${CMAKE_CURRENT_LIST_DIR}/MidDamageDelivery.qml)
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mid_phases_view.h ${CMAKE_CURRENT_LIST_DIR}/mid_phases_view.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mid_phase_blocks.h ${CMAKE_CURRENT_LIST_DIR}/mid_phase_blocks.cpp)
