# The performance profile tab: for now its load step and a stand-in view.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/performance_screen_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/performance_screen_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/PerformanceScreen.qml)
