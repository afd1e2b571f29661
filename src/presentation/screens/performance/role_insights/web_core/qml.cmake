# The role webs' core: the breathing disc with the mark, the legend, the
# corner brackets, and the arc text and ring helpers both web painters call.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ri_web_kit.h ${CMAKE_CURRENT_LIST_DIR}/ri_web_kit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_web_breath.h ${CMAKE_CURRENT_LIST_DIR}/ri_web_breath.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_web_logo.h ${CMAKE_CURRENT_LIST_DIR}/ri_web_logo.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ri_perf_core_painter.h ${CMAKE_CURRENT_LIST_DIR}/ri_perf_core_painter.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/RiWebCore.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiWebLegend.qml
    ${CMAKE_CURRENT_LIST_DIR}/RiWebBrackets.qml)
