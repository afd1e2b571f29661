# The game analysis tab: its controller, the match history table's data,
# the match id check and the copyable id, and the screen.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/game_analysis_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/game_analysis_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/game_history_data.h
    ${CMAKE_CURRENT_LIST_DIR}/game_history_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/match_id.h
    ${CMAKE_CURRENT_LIST_DIR}/match_id.cpp
    ${CMAKE_CURRENT_LIST_DIR}/copyable_match_id.h
    ${CMAKE_CURRENT_LIST_DIR}/copyable_match_id.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GameAnalysisScreen.qml)
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/blurred_snapshot.h
    ${CMAKE_CURRENT_LIST_DIR}/blurred_snapshot.cpp)
# The history table's icons, at the app's common icon paths.
list(APPEND QUORVALIS_QML_RESOURCES
    ${PROJECT_SOURCE_DIR}/src/assets/icons/leaf.svg
    ${PROJECT_SOURCE_DIR}/src/assets/icons/red_leaf.svg
    ${PROJECT_SOURCE_DIR}/src/assets/icons/thumb_up.svg
    ${PROJECT_SOURCE_DIR}/src/assets/icons/thumb_down.svg
    ${PROJECT_SOURCE_DIR}/src/assets/icons/schedule.svg)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GameHistoryCell.qml
    ${CMAKE_CURRENT_LIST_DIR}/CopyableMatchIdView.qml
    ${CMAKE_CURRENT_LIST_DIR}/GameAnalysisLockedView.qml)
