# The game review header: its pure figures and layout rules and the view.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/review_header_rules.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GameReviewHeader.qml)
