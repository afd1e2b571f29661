# The benchmark explorer: brackets, the per-window fetch cache and its modal.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/benchmark_explorer_request.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/BenchmarkExplorer.qml)
