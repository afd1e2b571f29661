# The standard waiting, empty and error states.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/responsive_recorder.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/LoadingWidget.qml
    ${CMAKE_CURRENT_LIST_DIR}/LoadingEllipsis.qml
    ${CMAKE_CURRENT_LIST_DIR}/EmptyState.qml
    ${CMAKE_CURRENT_LIST_DIR}/AppErrorWidget.qml
    ${CMAKE_CURRENT_LIST_DIR}/ErrorRetryButton.qml)
