# The lesson viewer: the screen, its loading overlay, and the web view, whose
# QML module (Qt WebEngine) loads only when the first lesson opens.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/lesson_viewer_qml_types.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/LessonViewerScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/LessonWebView.qml
    ${CMAKE_CURRENT_LIST_DIR}/ViewerLoadingOverlay.qml)
