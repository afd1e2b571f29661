# The performance mode's wheel and the stage both webs stand on: the wheel's
# values and hover card, its two painted layers, and the panel's backdrop.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ri_perf_wheel.h ${CMAKE_CURRENT_LIST_DIR}/ri_perf_wheel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_perf_view_model.h ${CMAKE_CURRENT_LIST_DIR}/ri_perf_view_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_perf_radar_painter.h ${CMAKE_CURRENT_LIST_DIR}/ri_perf_radar_painter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_backdrop_painter.h ${CMAKE_CURRENT_LIST_DIR}/ri_backdrop_painter.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/RoleInsightsPerfView.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiWebStage.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiPerfHoverCard.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiPerfWheelBox.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiGem.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiSlot.qml)
