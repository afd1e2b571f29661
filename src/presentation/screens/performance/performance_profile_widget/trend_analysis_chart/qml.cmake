# The trend chart: its pure geometry, the dot settler, the controller that
# holds its state and the painted box.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/trend_chart_geometry.h ${CMAKE_CURRENT_LIST_DIR}/trend_chart_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dot_position_settler.h ${CMAKE_CURRENT_LIST_DIR}/dot_position_settler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trend_analysis_chart_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/trend_analysis_chart_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trend_chart_item.h ${CMAKE_CURRENT_LIST_DIR}/trend_chart_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/trend_ticks_item.h ${CMAKE_CURRENT_LIST_DIR}/trend_ticks_item.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/TrendAnalysisChart.qml
    ${CMAKE_CURRENT_LIST_DIR}/TrendAnalysisHoverTooltip.qml)
