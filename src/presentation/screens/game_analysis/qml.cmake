# The game analysis tab: for now its load step and a stand-in view.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game_analysis_screen_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/game_analysis_screen_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GameAnalysisScreen.qml)
