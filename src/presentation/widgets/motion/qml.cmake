# The motion kit: the environment every animation binds to, the entrance
# guard and generations, and the entrance views.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/motion_environment.h ${CMAKE_CURRENT_LIST_DIR}/motion_environment.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reduced_motion_watcher.h ${CMAKE_CURRENT_LIST_DIR}/reduced_motion_watcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/foreground_animation_gate.h ${CMAKE_CURRENT_LIST_DIR}/foreground_animation_gate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hover_intent.h ${CMAKE_CURRENT_LIST_DIR}/hover_intent.cpp
    ${CMAKE_CURRENT_LIST_DIR}/foreground_gate_diagnostics.h ${CMAKE_CURRENT_LIST_DIR}/foreground_gate_diagnostics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entrance_focus_guard.h ${CMAKE_CURRENT_LIST_DIR}/entrance_focus_guard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entrance.h ${CMAKE_CURRENT_LIST_DIR}/entrance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_entrance.h ${CMAKE_CURRENT_LIST_DIR}/page_entrance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_tab_entrances.h ${CMAKE_CURRENT_LIST_DIR}/main_tab_entrances.cpp
    ${CMAKE_CURRENT_LIST_DIR}/lifecycle_ticker_mode.h ${CMAKE_CURRENT_LIST_DIR}/lifecycle_ticker_mode.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reveal_controller.h ${CMAKE_CURRENT_LIST_DIR}/reveal_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/count_up_controller.h ${CMAKE_CURRENT_LIST_DIR}/count_up_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/Reveal.qml
    ${CMAKE_CURRENT_LIST_DIR}/RevealGroup.qml
    ${CMAKE_CURRENT_LIST_DIR}/CountUpText.qml
    ${CMAKE_CURRENT_LIST_DIR}/PageEntranceBranch.qml)
