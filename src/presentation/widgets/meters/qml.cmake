# The score dial.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/custom_circular_meter.h ${CMAKE_CURRENT_LIST_DIR}/custom_circular_meter.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/CustomCircularMeter.qml)
