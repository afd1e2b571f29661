list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/overall_score_rules.h ${CMAKE_CURRENT_LIST_DIR}/overall_score_rules.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/OverallScoreCard.qml)
