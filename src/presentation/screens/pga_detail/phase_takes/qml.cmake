# The debrief's phase takes: one block per AI phase take with its proof card,
# over the view data their readings build.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_phase_take_rules.h ${CMAKE_CURRENT_LIST_DIR}/pga_phase_take_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_debrief_phase_takes.h ${CMAKE_CURRENT_LIST_DIR}/pga_debrief_phase_takes.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefPhaseTake.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefPhaseLeft.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefInsightBoxes.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefPhaseProof.qml)
