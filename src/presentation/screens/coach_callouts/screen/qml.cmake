# The callouts editor page and the views its three tabs share: the empty
# view, the section header, the text button, the voice preview button and
# the failed-load view; the unsaved-changes guard and its dialog.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/coach_callouts_screen_controller.h
    ${CMAKE_CURRENT_LIST_DIR}/coach_callouts_screen_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/callout_unsaved_dialog.h ${CMAKE_CURRENT_LIST_DIR}/callout_unsaved_dialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/callout_preview_controller.h ${CMAKE_CURRENT_LIST_DIR}/callout_preview_controller.cpp)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/CoachCalloutsScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutSegmentBar.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutUnsavedDialog.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutEmptyState.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutSectionHeader.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutTextButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutPreviewButton.qml
    ${CMAKE_CURRENT_LIST_DIR}/CalloutLoadFailedView.qml)
