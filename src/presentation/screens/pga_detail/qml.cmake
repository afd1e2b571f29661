# The post-game analysis page: its controller, the navigation bar and the two
# tab slots.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_detail_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_detail_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pga_scorecard_visits.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_scorecard_visits.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaDetailScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaV3StatusState.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaMatchNavBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaNavStepButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaTabChip.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaDebriefView.qml
    ${CMAKE_CURRENT_LIST_DIR}/PgaScorecardView.qml)
