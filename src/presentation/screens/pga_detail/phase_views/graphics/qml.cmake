# The shared graphic blocks of the phase panels: their geometry, painters and
# the buyback timeline's layout model, and the chooser that draws them.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/phase_graphics.h ${CMAKE_CURRENT_LIST_DIR}/phase_graphics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phase_graphic_painters.h ${CMAKE_CURRENT_LIST_DIR}/phase_graphic_painters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phase_graphic_layout.h ${CMAKE_CURRENT_LIST_DIR}/phase_graphic_layout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/phase_buyback_timeline_model.h ${CMAKE_CURRENT_LIST_DIR}/phase_buyback_timeline_model.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PhaseGraphicBlocks.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseVisionBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseParticipationRing.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseKpCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseLevelBlock.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseDiffBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseBuybackMarker.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseBuybackTimeline.qml
    ${CMAKE_CURRENT_LIST_DIR}/PhaseBuybackLegend.qml)
