# The goals tab's skin: its type scale and the eyebrow, tag, button and
# card title the tab, its cards and the try-next row are drawn with.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/goal_type.h ${CMAKE_CURRENT_LIST_DIR}/goal_type.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/GoalEyebrow.qml
    ${CMAKE_CURRENT_LIST_DIR}/GoalTag.qml
    ${CMAKE_CURRENT_LIST_DIR}/GoalPrimaryButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/GoalCardTitle.qml)
