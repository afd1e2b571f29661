# The phase score ring and the proof stat of the debrief's phase takes.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_phase_score.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_phase_score.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_radial_phase_painter.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_radial_phase_painter.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3RadialPhaseScore.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3ProofStat.qml)
