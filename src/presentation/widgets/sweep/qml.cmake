# The selection fill and the relay that carries it across a row.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/select_sweep.h ${CMAKE_CURRENT_LIST_DIR}/select_sweep.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/SelectSweep.qml)
