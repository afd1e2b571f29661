# The benchmark explorer: brackets, the per-window fetch cache and its modal.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/benchmark_explorer_request.h
    ${CMAKE_CURRENT_LIST_DIR}/ri_benchmark_summary.h
    ${CMAKE_CURRENT_LIST_DIR}/ri_benchmark_summary.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_benchmark_rules.h
    ${CMAKE_CURRENT_LIST_DIR}/ri_benchmark_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/benchmark_explorer_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/benchmark_explorer_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_legend_line_painter.h
    ${CMAKE_CURRENT_LIST_DIR}/ri_legend_line_painter.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/BenchmarkExplorer.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiCloseButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiHeroCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiLegendChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiStatTile.qml)
