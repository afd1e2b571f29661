# The data table.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/custom_table.h ${CMAKE_CURRENT_LIST_DIR}/custom_table.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/CommonTableWidget.qml)
