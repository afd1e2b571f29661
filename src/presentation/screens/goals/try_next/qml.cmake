# Heroes to try next under a goal card: the selection and the row.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/try_next_selection.h ${CMAKE_CURRENT_LIST_DIR}/try_next_selection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/try_next_row_controller.h ${CMAKE_CURRENT_LIST_DIR}/try_next_row_controller.cpp)
list(APPEND QUORVALIS_QML_FILES ${CMAKE_CURRENT_LIST_DIR}/TryNextRow.qml)
