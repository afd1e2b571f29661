# The post-game benchmark views: the score panel with its bars, and the
# economy sparkline cards with their painted chart and legend.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_benchmark_bars.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_benchmark_bars.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_benchmark_dash.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_benchmark_dash.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_sparkline.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_sparkline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_v3_sparkline_chart.h ${CMAKE_CURRENT_LIST_DIR}/pga_v3_sparkline_chart.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3BenchmarkPanel.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3BenchmarkBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3SparklineCard.qml)
