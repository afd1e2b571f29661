# The hero panel's score-and-bars column and its economy curves, over the
# tab's held document.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_debrief_bench_models.h ${CMAKE_CURRENT_LIST_DIR}/pga_debrief_bench_models.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefHeroRight.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefEconomyGraphs.qml)
