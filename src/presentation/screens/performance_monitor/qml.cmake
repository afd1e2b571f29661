# The performance monitor screen: its controller, the subprocesses card and
# coach trend, the sparkline and the monitor's own view kit.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/perf_view_texts.h ${CMAKE_CURRENT_LIST_DIR}/perf_view_texts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/perf_subprocesses.h ${CMAKE_CURRENT_LIST_DIR}/perf_subprocesses.cpp
    ${CMAKE_CURRENT_LIST_DIR}/perf_sparkline.h ${CMAKE_CURRENT_LIST_DIR}/perf_sparkline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/perf_kit.h ${CMAKE_CURRENT_LIST_DIR}/perf_kit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/perf_monitor_screen_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/perf_monitor_screen_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PerformanceMonitorScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfTable.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfCell.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfEmpty.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfStatTile.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfStatusChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfSparkline.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfSubprocessesCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfResetDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/PerfExportedDialog.qml)
list(APPEND QUORVALIS_QML_RESOURCES
    ${CMAKE_CURRENT_LIST_DIR}/icons/save.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/restart.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/pause.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/play.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/hourglass.svg
    ${CMAKE_CURRENT_LIST_DIR}/icons/warning.svg)
