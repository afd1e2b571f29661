# The profile page of the shell.
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/ProfileScreen.qml
    ${CMAKE_CURRENT_LIST_DIR}/ProfileSection.qml
    ${CMAKE_CURRENT_LIST_DIR}/ProfileBody.qml)
