# Shared views of the kit.
list(APPEND QUORVALIS_QML_FILES
    ${CMAKE_CURRENT_LIST_DIR}/HeaderBand.qml
    ${CMAKE_CURRENT_LIST_DIR}/DsDialogBody.qml
    ${CMAKE_CURRENT_LIST_DIR}/DsDialogFrame.qml)
