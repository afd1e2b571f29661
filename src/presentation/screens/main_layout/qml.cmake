# The signed-in shell: its controller over the pure presenter, its tokens and views.
list(APPEND QUORVALIS_QML_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/main_layout_controller.h ${CMAKE_CURRENT_LIST_DIR}/main_layout_controller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/main_layout_tokens.h)
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/MainLayoutScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/MainLayoutPage.qml
    ${CMAKE_CURRENT_LIST_DIR}/DownloadProgressBlock.qml)
