# The goals page: its state, the header with the launch button and its
# emphasis, and the goal-setting area (subfolders hold its parts).
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/goals_screen_controller.h ${CMAKE_CURRENT_LIST_DIR}/goals_screen_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GoalsScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/GoalsHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/LaunchGameEmphasis.qml)
