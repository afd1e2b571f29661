# The window chrome: the title bar, its buttons and code-drawn glyphs, and
# the gateway to the window.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/title_bar_geometry.h ${CMAKE_CURRENT_LIST_DIR}/title_bar_geometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/title_bar_glyph_icon.h ${CMAKE_CURRENT_LIST_DIR}/title_bar_glyph_icon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window_manager_controls.h ${CMAKE_CURRENT_LIST_DIR}/window_manager_controls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/title_bar_status_rules.h ${CMAKE_CURRENT_LIST_DIR}/title_bar_status_rules.cpp
    ${CMAKE_CURRENT_LIST_DIR}/title_bar_status.h ${CMAKE_CURRENT_LIST_DIR}/title_bar_status.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/TitleBarButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/TitleBarStatusDot.qml
    ${CMAKE_CURRENT_LIST_DIR}/TitleBarStatusEntrance.qml
    ${CMAKE_CURRENT_LIST_DIR}/TitleBarCoachIcon.qml
    ${CMAKE_CURRENT_LIST_DIR}/TitleBarUpdateIcon.qml
    ${CMAKE_CURRENT_LIST_DIR}/TitleBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/WindowChrome.qml)
