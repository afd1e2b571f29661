# The session-end page: its controller, the match cards with their wait for
# the analysis, and the view records both are built from.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/session_analysis_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/session_analysis_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_match_card_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/session_match_card_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/session_match_data.h
    ${CMAKE_CURRENT_LIST_DIR}/session_match_data.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/SessionAnalysis.qml
    ${CMAKE_CURRENT_LIST_DIR}/SessionSingleMatchAnalysis.qml)
