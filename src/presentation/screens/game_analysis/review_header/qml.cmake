# The game review header: its pure figures and layout rules, what it shows
# and the view.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/review_header_rules.h ${CMAKE_CURRENT_LIST_DIR}/review_header_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/game_review_header_data.h ${CMAKE_CURRENT_LIST_DIR}/game_review_header_data.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GameReviewHeader.qml)
