# The goals page: its state, the launch button with its emphasis, the areas
# to focus and the meta heroes per position.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/goals_screen_controller.h ${CMAKE_CURRENT_LIST_DIR}/goals_screen_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GoalsScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/LaunchGameEmphasis.qml)
