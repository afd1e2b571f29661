# The post-game analysis page: for now its load step and a stand-in view.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_detail_screen_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_detail_screen_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaDetailScreen.qml)
# The scorecard tab.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/pga_scorecard_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/pga_scorecard_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PgaScorecardView.qml)
